// Message boxes. A real dialog when a display is there and the run is not headless;
// the text always also goes to standard error.
#pragma once

#include <memory>
#include <string>

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // A modal box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A confirmation with Yes and No; true for Yes. Headless, the default button answers.
    virtual bool AskYesNo(const std::string& text, bool defaultYes) = 0;
    // A box with OK whose message comes with details already told on standard error (the
    // reports of compile errors): the box shows both, the details in a scrolling text of
    // fixed-width letters so that a caret stands under its place; standard error gets the
    // message only.
    virtual void ShowReport(const std::string& text, const std::string& details) { ShowMessage(text); }
};

// Headless dialogs only write to standard error.
std::unique_ptr<IDialogs> CreateDialogs(bool headless, const std::string& title);
// Whether a window system is there to show windows on.
bool DisplayPresent();
// A game's text as a terminal shows it: line feeds where texts put carriage returns, and
// UTF-8 where they hold bytes of the game's code page.
std::string TerminalText(const std::string& text);
