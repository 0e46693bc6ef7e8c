// The command-line parser: a table of good command lines with what they set, and a
// table of bad ones with the line that names what is wrong.
#include "framework/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The error is held as a std::string of its own because the String it comes from is local to
// parse() and ends with it.
struct Parsed {
    bool ok;
    CommandLine options;
    std::string error;
};

Parsed parse(std::vector<const char*> arguments) {
    // The parser takes a whole argv, so a program name goes in front and the tables can list just
    // what the user types.
    arguments.insert(arguments.begin(), "dof");
    Parsed result;
    String error;
    result.ok = parseCommandLine(int(arguments.size()), arguments.data(), result.options, error);
    result.error = error.data;
    return result;
}

// Turns an optional string into something that can be compared by content. EXPECT_EQ on two const
// char pointers would compare addresses, and building a std::string from null is undefined.
std::string text(const char* value) {
    return value ? value : "(none)";
}

// One row of expected results, in the order the table writes them. A row that leaves an option out
// must still state its default: size 0 by 0, the stored window mode, no paths, 1000 frames and 50
// warmup frames.
struct Good {
    std::vector<const char*> arguments;
    bool help, reset;
    int width, height;
    WindowModeChoice mode;
    const char *data, *benchmark;
    unsigned frames, warmup;
    const char *csv, *json;
};

const WindowModeChoice STORED = WINDOW_MODE_STORED, FULL = WINDOW_MODE_FULLSCREEN,
                       WIN = WINDOW_MODE_WINDOWED;

TEST(CommandLine, GoodCommandLines) {
    // The rows cover both ways to give a value, "--size 640x480" and "--size=1024X768", with
    // either case of the x. Giving --windowed twice is accepted, unlike --windowed together with
    // --fullscreen. In the row that starts with --frames, --benchmark comes later and the line is
    // still good, so the rule that --frames needs --benchmark can be judged only after the whole
    // line is read. 10000000 frames and a size of 1x16384 sit on the limits.
    const Good cases[] = {
        {{}, false, false, 0, 0, STORED, nullptr, nullptr, 1000, 50, nullptr, nullptr},
        {{"--help"}, true, false, 0, 0, STORED, nullptr, nullptr, 1000, 50, nullptr, nullptr},
        // --help ends the reading: what follows is not looked at.
        {{"--help", "--bogus"}, true, false, 0, 0, STORED, nullptr, nullptr, 1000, 50, nullptr,
         nullptr},
        {{"--size", "640x480"}, false, false, 640, 480, STORED, nullptr, nullptr, 1000, 50,
         nullptr, nullptr},
        {{"--size=1024X768", "--fullscreen"}, false, false, 1024, 768, FULL, nullptr, nullptr,
         1000, 50, nullptr, nullptr},
        {{"--windowed", "--windowed"}, false, false, 0, 0, WIN, nullptr, nullptr, 1000, 50,
         nullptr, nullptr},
        {{"--reset-settings", "--data", "/tmp/x y"}, false, true, 0, 0, STORED, "/tmp/x y",
         nullptr, 1000, 50, nullptr, nullptr},
        // The last of a repeated option wins (the launcher's --data, then the user's).
        {{"--data", "a", "--data=b"}, false, false, 0, 0, STORED, "b", nullptr, 1000, 50,
         nullptr, nullptr},
        {{"--benchmark", "flight.path"}, false, false, 0, 0, STORED, nullptr, "flight.path",
         1000, 50, nullptr, nullptr},
        {{"--frames", "200", "--benchmark", "f", "--warmup", "0", "--csv", "t.csv", "--json=s.json"},
         false, false, 0, 0, STORED, nullptr, "f", 200, 0, "t.csv", "s.json"},
        {{"--benchmark", "f", "--frames", "10000000", "--size", "1x16384"}, false, false, 1,
         16384, STORED, nullptr, "f", 10000000, 50, nullptr, nullptr},
        // A value may itself begin with dashes when it follows its option.
        {{"--data", "--help"}, false, false, 0, 0, STORED, "--help", nullptr, 1000, 50, nullptr,
         nullptr},
    };
    for (const Good& c : cases) {
        Parsed p = parse(c.arguments);
        std::string line;
        // The arguments are joined into one text so that a failure tells which row it belongs to.
        for (const char* a : c.arguments) line += std::string(a) + " ";
        // Stops the whole test, since the options of a refused line are not worth comparing.
        ASSERT_TRUE(p.ok) << line << ": " << p.error;
        const CommandLine& o = p.options;
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.resetSettings, c.reset) << line;
        EXPECT_EQ(o.width, c.width) << line;
        EXPECT_EQ(o.height, c.height) << line;
        EXPECT_EQ(o.windowMode, c.mode) << line;
        EXPECT_EQ(text(o.dataFolder), text(c.data)) << line;
        EXPECT_EQ(text(o.benchmarkPath), text(c.benchmark)) << line;
        EXPECT_EQ(o.frames, c.frames) << line;
        EXPECT_EQ(o.warmup, c.warmup) << line;
        EXPECT_EQ(text(o.csvPath), text(c.csv)) << line;
        EXPECT_EQ(text(o.jsonPath), text(c.json)) << line;
    }
}

TEST(CommandLine, BadCommandLinesNameWhatIsWrong) {
    // The rows pin which message wins as well as its text. An unknown option is named without its
    // value, so "--bogus=1" gives "--bogus". A missing value ("--data") and an empty one
    // ("--data=") are told apart. "--csv t.csv --warmup 3" lacks --benchmark for both options and
    // reports --csv. A side of 16385 or 32769 is called too large, but one of twenty digits is
    // called malformed. "--warmup -1" takes "-1" as the value and refuses it by range, not as a
    // stray argument.
    const struct {
        std::vector<const char*> arguments;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-h"}, "unexpected argument \"-h\""},
        {{"flight.path"}, "unexpected argument \"flight.path\""},
        {{"--helpme"}, "unknown option --helpme"},
        {{"--size"}, "--size needs a value"},
        {{"--size", "640"}, "--size: \"640\" is not WIDTHxHEIGHT (for example 800x600)"},
        {{"--size", "0x480"}, "--size: \"0x480\" is not WIDTHxHEIGHT (for example 800x600)"},
        {{"--size", "640x"}, "--size: \"640x\" is not WIDTHxHEIGHT (for example 800x600)"},
        {{"--size", "-640x480"}, "--size: \"-640x480\" is not WIDTHxHEIGHT (for example 800x600)"},
        {{"--size", "640x480x"}, "--size: \"640x480x\" is not WIDTHxHEIGHT (for example 800x600)"},
        // What the window systems cannot make is refused here, not by a box at start.
        {{"--size", "16385x10"},
         "--size: \"16385x10\" is larger than a window can be (each side at most 16384)"},
        {{"--size", "10x32769"},
         "--size: \"10x32769\" is larger than a window can be (each side at most 16384)"},
        {{"--view-size", "big"}, "--view-size: \"big\" is neither 512 nor window"},
        {{"--view-size"}, "--view-size needs a value"},
        {{"--size", "99999999999999999999x1"},
         "--size: \"99999999999999999999x1\" is not WIDTHxHEIGHT (for example 800x600)"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--fullscreen", "--windowed"}, "--fullscreen and --windowed cannot both be given"},
        {{"--data"}, "--data needs a value"},
        {{"--data="}, "--data needs a name"},
        {{"--benchmark", ""}, "--benchmark needs a name"},
        {{"--benchmark", "f", "--frames", "0"},
         "--frames: \"0\" is not a number of frames from 1 to 10000000"},
        {{"--benchmark", "f", "--frames", "12x"},
         "--frames: \"12x\" is not a number of frames from 1 to 10000000"},
        {{"--benchmark", "f", "--frames", "10000001"},
         "--frames: \"10000001\" is not a number of frames from 1 to 10000000"},
        {{"--benchmark", "f", "--warmup", "-1"},
         "--warmup: \"-1\" is not a number of frames from 0 to 10000000"},
        {{"--frames", "200"}, "--frames needs --benchmark"},
        {{"--csv", "t.csv", "--warmup", "3"}, "--csv needs --benchmark"},
        {{"--json=s.json"}, "--json needs --benchmark"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.arguments);
        std::string line;
        for (const char* a : c.arguments) line += std::string(a) + " ";
        // A failed expectation lets the loop go on, so one run shows all rows that differ.
        EXPECT_FALSE(p.ok) << line;
        EXPECT_EQ(p.error, c.error) << line;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << line;
    }
}

TEST(CommandLine, UsageNamesEveryOption) {
    // These are substring searches, so the usage text may be laid out freely as long as the
    // spellings stay, including the value forms and the size range "1 to 16384".
    for (const char* option : {"--help", "--size WxH", "1 to 16384", "--view-size 512|window",
                               "--fullscreen", "--windowed",
                               "--reset-settings", "--data DIR", "--benchmark PATH", "--frames N",
                               "--warmup N", "--csv FILE", "--json FILE"})
        EXPECT_NE(std::strstr(commandLineUsage, option), nullptr) << option;
}

TEST(CommandLine, ViewSizeIsReadForThisRun) {
    // These rows carry the program name themselves because the call below goes straight to
    // parseCommandLine and not through parse(). The last row gives the option twice, window and
    // then 512, and expects 512: the later one wins.
    const struct {
        std::vector<const char*> arguments;
        ViewSizeChoice expected;
    } cases[] = {
        {{"dof"}, VIEW_SIZE_CHOICE_STORED},
        {{"dof", "--view-size", "512"}, VIEW_SIZE_CHOICE_512},
        {{"dof", "--view-size=window"}, VIEW_SIZE_CHOICE_WINDOW},
        {{"dof", "--view-size", "window", "--view-size", "512"}, VIEW_SIZE_CHOICE_512},
    };
    for (const auto& c : cases) {
        // Fresh options for each row, so a choice read in one row cannot satisfy the next.
        CommandLine options;
        String error;
        ASSERT_TRUE(parseCommandLine(int(c.arguments.size()), c.arguments.data(), options, error))
            << error.data;
        // The argument count (1, 3, 2, 5) differs in each row and so identifies the one that
        // failed.
        EXPECT_EQ(c.expected, options.viewSize) << c.arguments.size();
    }
}

} // namespace
