/*
 * Loads the application module and fills the table of function pointers through which the runner
 * calls it. The library handle is stored last, after every lookup has succeeded, so loaded() means
 * that the whole table can be used.
 */
#include "module.h"

namespace {

// Fn is deduced from the table's field, so the looked-up address takes on the type declared in
// module_api.h. error is written only on failure.
template <typename Fn>
bool resolve(HMODULE library, const char* name, Fn& fn, std::string& error)
{
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    if (!fn)
        error = std::string("the application module has no function ") + name;
    return fn != nullptr;
}

}  // namespace

bool Module::load(const std::wstring& path, std::string& error)
{
    // The altered search path makes Windows look for the module's own
    // dependencies in its folder (data\) rather than beside remote.exe.
    HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        error = "cannot load the application module (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // The chain stops at the first missing function, so error names that one and later fields are
    // not filled.
    const bool complete = resolve(library, "remote_engine_create", engineCreate, error)
        && resolve(library, "remote_view_controller_create", viewControllerCreate, error)
        && resolve(library, "remote_view_controller_destroy", viewControllerDestroy, error)
        && resolve(library, "remote_view_controller_get_engine", viewControllerGetEngine, error)
        && resolve(library, "remote_view_controller_get_native_window", viewControllerGetNativeWindow, error)
        && resolve(library, "remote_view_controller_handle_top_level_message", handleTopLevelMessage, error)
        && resolve(library, "remote_engine_reload_system_fonts", reloadSystemFonts, error)
        && resolve(library, "remote_engine_set_next_frame_callback", setNextFrameCallback, error)
        && resolve(library, "remote_view_controller_force_redraw", forceRedraw, error)
        && resolve(library, "remote_get_dpi_for_monitor", getDpiForMonitor, error)
        && resolve(library, "remote_resync_output_streams", resyncOutputStreams, error)
        && resolve(library, "remote_engine_register_url_opener", registerUrlOpener, error);
    // Fields resolved before the failure keep addresses into the library released here, so callers
    // must go by loaded(), not by a single pointer.
    if (!complete) {
        FreeLibrary(library);
        return false;
    }
    _library = library;
    return true;
}
