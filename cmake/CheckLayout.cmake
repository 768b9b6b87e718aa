# Checks that the application module's folders depend on each other only as
# docs/ARCHITECTURE.md allows. Run as a script:
#
#   cmake -DAPP_DIR=<app folder> -P cmake/CheckLayout.cmake
#
# It reads every #include "..." of the C++ files under APP_DIR and fails with
# one line per include that crosses a forbidden boundary. Headers are named by
# their path from app/ ("relay/relay_client.h"); a bare name is only allowed
# for the module's own root files (app_start.h, module_api.h, run_settings.h).

if(NOT APP_DIR OR NOT IS_DIRECTORY "${APP_DIR}")
  message(FATAL_ERROR "CheckLayout: APP_DIR is not a folder: '${APP_DIR}'")
endif()

# What each folder may include besides itself. "folder" allows the whole
# folder; "folder/file.h" one header of it. The module's root may use all.
set(allowed_core     "")
set(allowed_platform "core")
set(allowed_relay    "core;platform;files/file_transfer.h;files/socket_pacer.h")
set(allowed_controls "core;platform")
set(allowed_shell    "core;relay;controls;platform")
set(allowed_devices  "core;relay;controls;platform;history")
set(allowed_history  "core;relay;controls;platform")
set(allowed_session  "core;relay;controls;platform;files/file_transfer.h")
set(allowed_files    "core;relay;controls;platform")

# Folders whose C++ knows nothing of QML beyond type registration
# (QtQml/qqmlregistration.h), and that hold no QML files.
set(no_qml_folders core relay)

set(violations "")
file(GLOB_RECURSE sources RELATIVE "${APP_DIR}" "${APP_DIR}/*.h" "${APP_DIR}/*.cpp" "${APP_DIR}/*.qml")
list(SORT sources)
foreach(source IN LISTS sources)
  string(FIND "${source}" "/" slash)
  if(slash EQUAL -1)
    set(from "")  # the module's root
  else()
    string(SUBSTRING "${source}" 0 ${slash} from)
  endif()
  list(FIND no_qml_folders "${from}" no_qml)

  if(source MATCHES "\\.qml$")
    if(NOT no_qml EQUAL -1)
      list(APPEND violations "${source}: a QML file in ${from}/, which holds no QML")
    endif()
    continue()
  endif()

  file(STRINGS "${APP_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      if(NOT no_qml EQUAL -1 AND NOT header STREQUAL "QtQml/qqmlregistration.h"
         AND header MATCHES "^(QtQuick|QtQml|QtQuickControls2)/|^Q(Quick|Qml|JS)[A-Za-z]*$")
        list(APPEND violations "${source}: includes <${header}> (${from}/ knows no QML)")
      endif()
      continue()
    endif()
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(header MATCHES "\\.moc$")
      continue()
    endif()
    if(NOT EXISTS "${APP_DIR}/${header}")
      list(APPEND violations "${source}: includes \"${header}\", which is not a path from app/")
      continue()
    endif()
    string(FIND "${header}" "/" slash)
    if(slash EQUAL -1)
      set(to "")
    else()
      string(SUBSTRING "${header}" 0 ${slash} to)
    endif()
    if(from STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(to STREQUAL "")
      list(APPEND violations "${source}: includes \"${header}\" from the module's root (only the root may)")
      continue()
    endif()
    list(FIND allowed_${from} "${to}" folder_ok)
    list(FIND allowed_${from} "${header}" header_ok)
    if(folder_ok EQUAL -1 AND header_ok EQUAL -1)
      list(APPEND violations "${source}: includes \"${header}\" (${from}/ may not use ${to}/)")
    endif()
  endforeach()
endforeach()

if(violations)
  list(LENGTH violations count)
  string(REPLACE ";" "\n  " listing "${violations}")
  message(FATAL_ERROR "Layout check: ${count} break(s) of the rules of dependency "
                      "(docs/ARCHITECTURE.md):\n  ${listing}")
endif()
message(STATUS "Layout check: the folders of ${APP_DIR} keep their rules of dependency")
