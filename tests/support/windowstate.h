#pragma once
// ProcessStateGuard for window tests: also the modal hook (ExecModal) is
// put back as it was when the guard was made.
#include "gui/common/modalrun.h"
#include "support/processstate.h"

class WindowStateGuard : public ProcessStateGuard {
public:
    WindowStateGuard() : m_modalHook(SetModalHook({})) {}
    ~WindowStateGuard() { SetModalHook(m_modalHook); }

private:
    ModalHook m_modalHook;
};
