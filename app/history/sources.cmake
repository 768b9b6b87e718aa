# Session history: the sessions page, the report, its aggregation and the CSV
# export.
remote_app_sources(history
  SOURCES
    csv.cpp
    csv.h
    period_sessions_load.cpp
    period_sessions_load.h
    report_aggregate.cpp
    report_aggregate.h
    report_page.cpp
    report_page.h
    session_history.cpp
    session_history.h
    session_tile.cpp
    session_tile.h
    sessions_page.cpp
    sessions_page.h
  QML_FILES
    ReportPage.qml
    SessionTile.qml
    SessionsPage.qml
)
