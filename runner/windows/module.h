#pragma once
// The application module (data\app.dll), loaded at run time so that its
// folder, with the toolkit's libraries beside it, is where Windows looks for
// what it needs. The runner calls it only through this table.
#include "module_api.h"

#include <windows.h>

#include <string>

struct Module
{
    decltype(&remote_engine_create) engineCreate = nullptr;
    decltype(&remote_view_controller_create) viewControllerCreate = nullptr;
    decltype(&remote_view_controller_destroy) viewControllerDestroy = nullptr;
    decltype(&remote_view_controller_get_engine) viewControllerGetEngine = nullptr;
    decltype(&remote_view_controller_get_native_window) viewControllerGetNativeWindow = nullptr;
    decltype(&remote_view_controller_handle_top_level_message) handleTopLevelMessage = nullptr;
    decltype(&remote_engine_reload_system_fonts) reloadSystemFonts = nullptr;
    decltype(&remote_engine_set_next_frame_callback) setNextFrameCallback = nullptr;
    decltype(&remote_view_controller_force_redraw) forceRedraw = nullptr;
    decltype(&remote_get_dpi_for_monitor) getDpiForMonitor = nullptr;
    decltype(&remote_resync_output_streams) resyncOutputStreams = nullptr;
    decltype(&remote_engine_register_url_opener) registerUrlOpener = nullptr;

    // Loads `path` and resolves every function; false, with the reason in
    // `error`, when the file is missing or lacks one of them.
    bool load(const std::wstring& path, std::string& error);

    bool loaded() const { return _library != nullptr; }

private:
    HMODULE _library = nullptr;
};
