// dof-cli.exe: the demo for the command prompt. dof.exe is a windowed program, so cmd
// neither waits for it nor keeps its exit status, and its output lands after the next
// prompt. This console program beside it starts dof.exe with the same arguments (exactly
// as typed: the rest of the command line is passed on untouched), hands it this console's
// input, output and error, waits for it to end and exits with its exit status. Closing
// the console or Ctrl+C ends both.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The command line after the program's own name, with the rules the system uses for
// that name: up to the closing quote when it starts with one, else up to a blank.
const wchar_t* argumentsAfterProgramName(const wchar_t* line) {
    if (*line == L'"') {
        line++;
        while (*line && *line != L'"')
            line++;
        if (*line) line++;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            line++;
    }
    while (*line == L' ' || *line == L'\t')
        line++;
    return line;
}

std::wstring programBeside() {
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
    if (length == 0 || length >= path.size()) return L"dof.exe";
    path.resize(length);
    size_t cut = path.find_last_of(L"\\/");
    return (cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1)) + L"dof.exe";
}

// The standard handle, inheritable, or null when there is none.
HANDLE inheritable(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || !handle) return nullptr;
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

} // namespace

int main() {
    std::wstring program = programBeside();
    std::wstring command = L"\"" + program + L"\"";
    const wchar_t* arguments = argumentsAfterProgramName(GetCommandLineW());
    if (*arguments) command += std::wstring(L" ") + arguments;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritable(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritable(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritable(STD_ERROR_HANDLE);

    // The demo belongs to a job that ends with this program, so it never outlives the
    // console that started it.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    PROCESS_INFORMATION process{};
    std::wstring mutableCommand = command; // CreateProcessW may write into it
    if (!CreateProcessW(program.c_str(), &mutableCommand[0], nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process)) {
        DWORD error = GetLastError();
        fwprintf(stderr, L"dof-cli: cannot start %ls (error %lu); it must lie beside dof-cli.exe\n",
                 program.c_str(), error);
        return 1;
    }
    if (job) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    if (job) CloseHandle(job);
    return (int)exitCode;
}
