#pragma once
// The application's scripted user interface, installed for the life of a test fixture, with
// the two questions the tests ask of it.
#include <string>
#include <vector>

#include "base/ScriptedUserInterface.h"

struct TestUi {
    ScriptedUserInterface ui;
    ScopedUserInterface scope{ui};

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& call : ui.CallsOf("MessageBox"))
            texts.push_back(call.text);
        return texts;
    }
    bool SawMessageContaining(const std::string& part) const
    {
        for (const auto& text : Messages())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }
    int OpenFileCalls() const { return static_cast<int>(ui.CallsOf("ChooseOpenFile").size()); }
    void Clear() { ui.calls.clear(); }
};
