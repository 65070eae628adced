#pragma once

#include <string>

// What a long job reports while it runs: steps, nested stages (a stage splits the next step of the enclosing
// stage into sub-steps) and a status text; and whether the user asked it to stop. CProgressDlg implements it.
// Routines that take a progress also accept none: the helpers below skip every report on a null progress.
class IProgress {
public:
    virtual ~IProgress() = default;

    virtual void Step(int n) = 0;
    virtual void PushStage(int n) = 0;
    // Closes the innermost stage and answers the number of stages still open.
    virtual int PopStage() = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual bool IsCancelRequested() const = 0;
};

namespace progress {

inline void Step(IProgress* progress, int n = 1)
{
    if (progress != nullptr)
        progress->Step(n);
}

inline void PushStage(IProgress* progress, int n)
{
    if (progress != nullptr)
        progress->PushStage(n);
}

inline int PopStage(IProgress* progress)
{
    return progress != nullptr ? progress->PopStage() : 0;
}

inline void SetStatusText(IProgress* progress, const std::string& text)
{
    if (progress != nullptr)
        progress->SetStatusText(text);
}

inline bool IsCancelRequested(const IProgress* progress)
{
    return progress != nullptr && progress->IsCancelRequested();
}

}  // namespace progress
