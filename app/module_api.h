#pragma once
/* The boundary between the "remote" executable and the application module.
 *
 * Plain C, and nothing but C types cross it, so that the executable needs
 * nothing of Qt and may even be built with another compiler and C runtime
 * than the module (the Windows runner is a small Win32 program). The
 * executable finds data/ beside itself, loads the module from there and
 * resolves these functions by name.
 *
 * Two ways to run the console:
 *  - remote_module_run: the module opens its own top-level window and runs
 *    its own event loop until that window is closed (the Linux launcher).
 *  - the host functions below: the executable owns the top-level window and
 *    the message loop, and the module draws into a view window that the
 *    executable places inside it (the Windows runner). */

#include <stdint.h>

#ifdef _WIN32
#  ifdef REMOTE_APP_BUILD
#    define REMOTE_MODULE_API __declspec(dllexport)
#  else
#    define REMOTE_MODULE_API __declspec(dllimport)
#  endif
#else
#  define REMOTE_MODULE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the console in its own top-level window until it is closed and
 * returns the exit code. `data_dir` is the bundle's data folder; argv holds
 * the UTF-8 arguments after the program name (the console ignores them). */
REMOTE_MODULE_API int remote_module_run(const char* data_dir, int argc, const char* const* argv);

/* ---- Hosting the console in a window of the executable ---------------- */

/* What the executable hands to the engine: the bundle's files and the
 * command line. Paths are UTF-8 and relative to the executable's folder
 * (or absolute). The strings need to live only during the call. */
typedef struct RemoteProject {
    const char* assets_path;    /* the application's assets: "data/assets" */
    const char* icu_data_path;  /* Unicode data, when the engine wants a file: "data/icudtl.dat" */
    const char* module_path;    /* the application module: "data/app.dll" */
    int argc;                   /* arguments after the program name, UTF-8 */
    const char* const* argv;
} RemoteProject;

typedef struct RemoteEngine RemoteEngine;                  /* the console, running */
typedef struct RemoteViewController RemoteViewController;  /* an engine and its view */

/* Starts the engine (the application object, the settings, the QML engine)
 * without drawing anything yet. Null when it cannot be started. */
REMOTE_MODULE_API RemoteEngine* remote_engine_create(const RemoteProject* project);

/* Creates the view of `width` x `height` physical pixels for `engine` and
 * takes the engine over (it is shut down with the controller, and also
 * when this fails). Null, with a line on the standard error stream, when
 * the view cannot be made. The view's window is created hidden and not
 * yet shown; see remote_view_controller_force_redraw. */
REMOTE_MODULE_API RemoteViewController* remote_view_controller_create(int width, int height, RemoteEngine* engine);

/* Releases the view and shuts the engine down. */
REMOTE_MODULE_API void remote_view_controller_destroy(RemoteViewController* controller);

/* The engine that a controller owns. */
REMOTE_MODULE_API RemoteEngine* remote_view_controller_get_engine(RemoteViewController* controller);

/* The view's native window (on Windows an HWND), for the host to make it a
 * child of its own window and size it to the client area. */
REMOTE_MODULE_API void* remote_view_controller_get_native_window(RemoteViewController* controller);

/* Offers a message of the host's top-level window to the engine before the
 * host handles it. Returns nonzero when the engine handled it; `*result` is
 * then what the window procedure returns. (Windows: HWND, UINT, WPARAM,
 * LPARAM, LRESULT.) */
REMOTE_MODULE_API int remote_view_controller_handle_top_level_message(RemoteViewController* controller,
                                                                     void* window, unsigned int message,
                                                                     uintptr_t wparam, intptr_t lparam,
                                                                     intptr_t* result);

/* The set of installed fonts changed: the engine reloads them. */
REMOTE_MODULE_API void remote_engine_reload_system_fonts(RemoteEngine* engine);

/* Calls `callback(user_data)` once, when the next frame has been drawn (or,
 * while the view cannot draw because its host window is still hidden, once
 * the frame is ready to be drawn as soon as it is shown). Replaces a callback
 * that has not been called yet. */
typedef void (*RemoteFrameCallback)(void* user_data);
REMOTE_MODULE_API void remote_engine_set_next_frame_callback(RemoteEngine* engine, RemoteFrameCallback callback,
                                                             void* user_data);

/* Shows the view's window if it is not yet shown and asks for a new frame. */
REMOTE_MODULE_API void remote_view_controller_force_redraw(RemoteViewController* controller);

/* The DPI of a monitor (on Windows an HMONITOR; 96 is 100 %). Usable before
 * any engine exists. */
REMOTE_MODULE_API unsigned int remote_get_dpi_for_monitor(void* monitor);

/* The host re-attached the standard streams (a new console): the module
 * re-attaches its own C and C++ output streams to them. */
REMOTE_MODULE_API void remote_resync_output_streams(void);

/* The URL opener, a plug-in that the host provides: opens a UTF-8 address in
 * the default browser and returns nonzero when the system reports success.
 * The console opens the update download address ("Preuzmi") through it; with
 * none registered it uses the toolkit's own opener. */
typedef int (*RemoteOpenUrlFn)(void* user_data, const char* url);
REMOTE_MODULE_API void remote_engine_register_url_opener(RemoteEngine* engine, RemoteOpenUrlFn open_url,
                                                         void* user_data);

#ifdef __cplusplus
}
#endif
