# The home shell: navigation, top bar, update notice, the settings page and
# the start-up failure window.
remote_app_sources(shell
  SOURCES
    home_shell.cpp
    home_shell.h
    outline_icon.cpp
    outline_icon.h
    page_files.cpp
    page_files.h
    settings_page.cpp
    settings_page.h
    startup_failure.cpp
    startup_failure.h
  QML_FILES
    BottomBar.qml
    ConnectionPill.qml
    HomeShell.qml
    NavIcon.qml
    NavItem.qml
    NavRail.qml
    SettingsPage.qml
    StartupFailure.qml
    TopBar.qml
    UpdateBanner.qml
)
