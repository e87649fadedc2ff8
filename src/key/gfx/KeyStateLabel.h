#pragma once

#include "gfx/object/GfxFtStringObject.h"
#include "gfx/object/GfxObject.h"
#include "key/KeyStateListener.h"

#include <string>

extern const std::string keyText;
extern const std::string modeText;

// The key and mode in the scene as two white texts, the mode 50 units right of the key.
// Key changes, text updates and drawing all run on the GUI thread.
class KeyStateLabel : public GfxObject, public KeyStateListener {
public:
    KeyStateLabel();

    void updateText();
    void handleKeyStateChanged() override;

    const GfxFtStringObject& keyLabel() const { return _keyLabel; }
    const GfxFtStringObject& modeLabel() const { return _modeLabel; }

protected:
    void drawComponent() override;

private:
    GfxFtStringObject _keyLabel;
    GfxFtStringObject _modeLabel;
};
