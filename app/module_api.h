#pragma once
/* The boundary between the "remote" executable and the application module.
 * Plain C so that the launcher needs nothing of Qt: it finds data/ beside
 * itself, loads the module from there and calls these functions. */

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

#ifdef __cplusplus
}
#endif
