// Application: the abstract base of every program built on the framework. It owns the
// camera, the input state, the menus, the console, the camera path recorder and the
// display-mode list for the whole run, and defines the 24 virtual operations through
// which the entry point (runApplication, main_loop.h) drives a program. GLApplication
// (gl_application.h) adds the OpenGL context and drawing; the program derives from it.
//
// Also here: the process-wide state the entry point, the window procedure, the input
// routing and the overlays share (appInstance, clientWidth, frameTime, the key
// bindings, menuOpen, ...).
#pragma once

#include "foundation/string.h"
#include "foundation/vector_math.h"
#include "platform/platform.h"
#include "render/font.h"

#include <cstdint>
#include <cstdio>

class RenderDevice;
struct Image;
struct Menu;
struct MenuNavigator;
struct CameraRecord;
struct DisplayModeList;

using platform::PixelFormatRequest;

// Integer handle of a render-device texture; -1 means none (as in render/render_device.h).
typedef int TextureHandle;

// One line of the console's output history.
struct HistoryLine {
    String text;
    HistoryLine* previous;
    HistoryLine* next;
};

// The console's output, oldest line first; grows without limit.
struct ConsoleHistory {
    unsigned count = 0;
    HistoryLine* first = nullptr;
    HistoryLine* last = nullptr;

    void append(const char* text);
    void append(const char* text, unsigned length);
    void clear();
};

// The console's last command lines, for Up and Down (the newest 32; a line equal to the
// one before it is kept once).
struct CommandRecall {
    enum { CAPACITY = 32 };
    String lines[CAPACITY]; // a ring: lines[first] is the oldest
    unsigned first = 0, count = 0;
    unsigned back = 0; // how far Up has gone from the line being typed (0: not recalling)
    String draft;      // the line being typed when Up was first pressed

    void remember(const char* line);
    // Up and Down: replace input by the older / newer line (Down past the newest gives
    // back the draft); false when there is none.
    bool older(String& input);
    bool newer(String& input);
};

class Application {
  public:
    // ---- Fields, in this order ---------------------------------------------------
    RenderDevice* renderDevice;
    float speed;
    vec3 position;
    vec3 angles; // x pitch, y yaw (radians); z carried by the console and recorder
    mat4 viewMatrix;
    mat4 projectionMatrix;
    Font font;
    TextureHandle fontTexture;
    MenuNavigator* menus;
    Menu* configureMenu;
    Menu* displayModeMenu;
    Menu* controlsMenu;
    String consoleInput;
    uint32_t consoleCursor;
    ConsoleHistory consoleHistory;
    unsigned char keyState[65536];
    // The keys that went down since the last frame ended, so that a press released before
    // the frame reads the keys still counts for that frame (a slow driver's frame can be
    // longer than a tap). Past the list's length the rest are only in keyState.
    enum { PRESSED_KEYS_KEPT = 16 };
    unsigned short pressedKeys[PRESSED_KEYS_KEPT];
    int pressedKeyCount;
    int mouseX, mouseY;
    bool leftButton, rightButton;
    bool cursorVisible;
    platform::Window window;
    DisplayModeList* displayModes;
    bool demoRecording, demoPlaying;
    FILE* demoFile;
    CameraRecord* demoRecords; // malloc'ed block
    uint32_t demoRecordCount;
    uint32_t demoPosition;
    // Added beside the fields above: the root menu's Keys page (owned by the menu tree)
    // and the console's recall of earlier command lines.
    Menu* keysMenu;
    CommandRecall commandRecall;
    // The name demoFile was opened by, for the line that says it cannot be written.
    String demoFileName;

    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- Virtual operations, in slot order ---------------------------------------
    virtual ~Application();                                      // 0
    virtual void buildMenus();                                   // 1
    virtual bool onMenuItem();                                   // 2
    virtual bool init();                                         // 3
    virtual bool exit();                                         // 4
    virtual bool createContext() = 0;                            // 5
    virtual void selectPixelFormat(PixelFormatRequest& request); // 6
    virtual bool destroyContext() = 0;                           // 7
    virtual bool load();                                         // 8
    virtual bool unload();                                       // 9
    virtual void beginFrame() = 0;                               // 10
    virtual bool drawFrame() = 0;                                // 11
    virtual void endFrame() = 0;                                 // 12
    virtual void onSize(int width, int height) = 0;              // 13
    virtual void resetCamera();                                  // 14
    virtual void updateFrame();                                  // 15
    virtual void moveCamera(const vec3& proposed);               // 16
    virtual void rotateCamera(float dx, float dy);               // 17
    virtual void onKey(unsigned key, bool pressed);              // 18
    virtual void onMouseButton(bool right, bool pressed);        // 19
    virtual bool processCommand(String& reply);                  // 20
    // Normalised window coordinates, (0, 0) top-left; (x, y) is the top-left corner of
    // the first character, each drawn charWidth x its advance wide and charHeight high;
    // a line feed starts the next line at x, charHeight lower; colour components 0..1.
    virtual void drawText(const char* text, float x, float y, float charWidth, float charHeight,
                          float r, float g, float b) = 0; // 21
    virtual void drawGUI();                               // 22
    virtual bool captureScreen(Image& image) = 0;         // 23

    // ---- Non-virtual operations --------------------------------------------------
    // Queues a close of the application's own window.
    void requestClose();
    // Tells the platform only about changes, so its show counter never drifts.
    void showCursor(bool visible);
    // Arms restartWindow and flips Fullscreen (restoring the desktop mode and showing
    // the cursor when leaving it). Callers follow it with requestClose().
    void toggleFullscreen();
    // Sets the caption to the client size, "%dx%d".
    void setWindowTitle(platform::Window window);
    // Whether the key counts as held for this frame: held now, or gone down since the last
    // frame ended.
    bool keyHeld(unsigned key) const;
    // The frame has read the keys: from now on only what is held counts.
    void keysReadByFrame();
    // Routes a key press: binding capture, menu and console toggles, the open overlay,
    // Escape, frame-rate and screenshot keys, otherwise keyState.
    void onKeyDown(unsigned key);
    // Mouse look while mouseCaptured: turns by the distance from the window centre.
    void onMouseMove(platform::Window window, int x, int y);
    // A typed character for the console line.
    void onChar(unsigned ch);
    // Saves the current frame as the first free Screenshot00.tga..99 on the desktop.
    void takeScreenshot();
    // Loads the glyph table into font and its texture into fontTexture.
    bool loadFont(const char* fontFile, const char* textureFile);

    // Steps of updateFrame and the overlays' key handling.
    void movementStep();
    void playbackStep();
    void recordingStep();
    void captureKey(unsigned key); // the menu's binding capture for its selected item
    void menuKeyDown(unsigned key);
    void consoleKeyDown(unsigned key);
    void copyHistoryToClipboard();
    // Tab: completes the command word typed so far (caret at the end, the line one word,
    // some longer command word starting with it); with several candidates it extends the
    // word as far as they agree and lists them in the history. False, changing nothing,
    // when there is nothing to complete, so that Tab as the console key then closes.
    bool completeConsoleWord();
    // The demo file for a recording (framework/user_files.h: never into the data tree);
    // false with the reason.
    bool startRecording(const char* name);
    bool startRecording(const char* name, String& why);
    // Closes the recording; a close that loses what was written says so on the console.
    void stopRecording();
    // False with the reason ("no such file", "the file is empty", ...).
    bool loadCameraPath(const char* name);
    bool loadCameraPath(const char* name, String& why);
};

// The menu tree's owner is made and deleted by the menu code, so that this class needs
// only its name. The constructor creates one with an empty root menu that is current.
MenuNavigator* createMenuNavigator();
void destroyMenuNavigator(MenuNavigator* navigator);

// ---- Process-wide state --------------------------------------------------------------
// The one application object; the program sets it during static initialisation (null
// when it could not be allocated). The entry point deletes it.
extern Application* appInstance;

extern bool restartWindow;   // the window closes only to be re-created in the other mode
extern bool contextCreated;  // createContext succeeded in this pass
extern bool resourcesLoaded; // load succeeded in this pass
extern bool mouseCaptured;   // mouse look: cursor hidden and kept at the window centre
extern int windowCenterX, windowCenterY; // screen centre of the window rectangle
extern int clientWidth, clientHeight;    // client size from the last size message
extern uint64_t ticksPerSecond;          // time-stamp ticks per second (calibrateClock)
extern float frameTime;                  // seconds the last frame took

extern bool menuOpen;
extern bool consoleOpen;
extern bool waitingForKey; // the menu waits for a key to bind
extern bool recenterToggle;

// Key bindings (virtual-key codes), reset to their defaults at every start-up.
extern int keyForward, keyBackward, keyLeft, keyRight, keyUp, keyDown;
extern int keyResetCamera, keyToggleFps, keyMenu, keyConsole, keyScreenshot;
void setDefaultKeyBindings();
