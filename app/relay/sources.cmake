# The one connection to the relay server: socket, dispatch, requests, the
# message reader, wire JSON, the records it sends, and the stored settings.
remote_app_sources(relay
  SOURCES
    device_order.cpp
    device_order.h
    message_reader.cpp
    message_reader.h
    pending_request.h
    records.cpp
    records.h
    relay_client.cpp
    relay_client.h
    relay_requests.cpp
    settings.cpp
    settings.h
    settings_store.cpp
    settings_store.h
    web_socket.cpp
    web_socket.h
    wire_json.cpp
    wire_json.h
    ws_frames.cpp
    ws_frames.h
)
