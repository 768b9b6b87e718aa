# Pieces with no screen that every folder uses: the clock, results, the worker
# thread, formatting, periods, the version, list-model helpers.
remote_app_sources(core
  SOURCES
    clock.cpp
    clock.h
    format.cpp
    format.h
    format_qml.cpp
    format_qml.h
    keyed_rows.cpp
    keyed_rows.h
    load_state.h
    period.cpp
    period.h
    relay_types.h
    result.h
    shared_rows.cpp
    shared_rows.h
    stable_rows.cpp
    stable_rows.h
    version.cpp
    version.h
    worker_thread.cpp
    worker_thread.h
)
