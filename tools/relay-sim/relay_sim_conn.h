#pragma once
// One console connected to the simulated relay, shared by the server
// (relay_sim.cpp) and its steering (relay_sim_control.cpp).
#include "relay_sim.h"

#include "agent_files.h"
#include "agent_screen.h"

#include <QString>
#include <QWebSocket>

#include <memory>

struct RelaySim::Conn {
    QWebSocket* ws = nullptr;  // owned; deleted later when the connection ends
    bool authed = false;
    QString user;
    QString sessionDevice;  // "" when no session runs
    std::unique_ptr<relaysim::AgentScreen> screen;
    relaysim::AgentFiles* files = nullptr;  // the session device's files (agents 1.1 and later)
};
