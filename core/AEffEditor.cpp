#include "core/AEffEditor.h"

#include "core/AudioEffect.h"

AEffEditor::AEffEditor(AudioEffect* owner) : effect(owner)
{
    if (effect)
        effect->setEditor(this);
}

VstIntPtr AEffEditor::getRect(ERect** rect)
{
    if (rect)
        *rect = nullptr;
    return 0;
}

VstIntPtr AEffEditor::open(void* window)
{
    systemWindow = window;
    return 0;
}
