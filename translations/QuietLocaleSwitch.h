// Qt starts a process whose character set is not UTF-8 (the C locale, or a
// locale the system lacks) in UTF-8 all the same, and newer versions say so on
// standard error. Texts and file names are UTF-8 either way, so a user who
// runs the program so is not told about it: this object, made just before the
// application object, keeps that one message back until End().
#pragma once

class TQuietLocaleSwitch
{
public:
    TQuietLocaleSwitch();
    ~TQuietLocaleSwitch();
    TQuietLocaleSwitch(const TQuietLocaleSwitch &) = delete;
    TQuietLocaleSwitch &operator=(const TQuietLocaleSwitch &) = delete;

    // Every message goes where it went before again.
    void End();

private:
    bool FActive = true;
};
