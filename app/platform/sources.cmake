# Small adapters over the operating system, one class each, with the Windows
# or Linux half in a file ending _win.cpp or _linux.cpp.
remote_app_sources(platform
  SOURCES
    appearance.cpp
    appearance.h
    clipboard.cpp
    clipboard.h
    haptics.cpp
    haptics.h
    known_folders.cpp
    known_folders.h
    password_vault.cpp
    password_vault.h
    reveal_in_folder.cpp
    reveal_in_folder.h
    socket_queue.h
    url_opener.cpp
    url_opener.h
  WINDOWS_SOURCES
    appearance_win.cpp
    socket_queue_win.cpp
  LINUX_SOURCES
    appearance_linux.cpp
    socket_queue_linux.cpp
)
