// Stand-in bodies for the menu, console, camera path and screenshot operations until
// their own files (menu.cpp, console.cpp, camera_path.cpp, screenshot.cpp) replace
// this file. Each does the least a running program needs: nothing.
#include "framework/application.h"

MenuNavigator* createMenuNavigator() { return nullptr; }
void destroyMenuNavigator(MenuNavigator*) {}

void Application::buildMenus() {}
bool Application::onMenuItem() { return false; }
void Application::captureKey(unsigned) {}
void Application::menuKeyDown(unsigned) {}

void Application::onChar(unsigned) {}
void Application::consoleKeyDown(unsigned) {}
void Application::copyHistoryToClipboard() {}
bool Application::processCommand(String&) { return false; }
void Application::drawGUI() {}

bool Application::startRecording(const char*) { return false; }
void Application::stopRecording() {}
bool Application::loadCameraPath(const char*) { return false; }
void Application::playbackStep() {}
void Application::recordingStep() {}

void Application::takeScreenshot() {}
