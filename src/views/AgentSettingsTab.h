#pragma once

#include "agent/AgentServer.h"
#include "runtime/Shared.h"

#include <QWidget>

class QCheckBox;
class QLabel;

namespace corvale {

// The loopback agent API: the switch that starts and stops it at once, its status, and how to reach it.
class AgentSettingsTab final : public QWidget {
 public:
  AgentSettingsTab(Shared<bool> isEnabled, AgentServer& server, QWidget* parent = nullptr);

 private:
  void render();

  Shared<bool> m_isEnabled;
  AgentServer& m_server;
  Connection m_statusObservation;
  QCheckBox* m_toggle = nullptr;
  QLabel* m_status = nullptr;
};

}  // namespace corvale
