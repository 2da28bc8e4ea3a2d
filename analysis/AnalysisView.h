// What an analysis run needs of its window. The Qt dialog, the command line and tests each provide
// one; given these operations the run works without any window system.
#pragma once

#include <string_view>

namespace kelvora {

enum class ResultField {
    SimilarCount = 1003,
    UniqueCount = 1004,
    SimilarShare = 1005,
    UniqueShare = 1006,
};

class AnalysisView {
public:
    virtual ~AnalysisView() = default;
    virtual void SetPathText(std::u16string_view path) = 0;
    // 0 selects the Japanese splitter, any other value the English one.
    virtual int LanguageIndex() = 0;
    virtual void SetProgressRange(int count) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetResultField(ResultField field, std::u16string_view text) = 0;
    // A plain message box: the text and an OK button, no icon.
    virtual void ShowMessage(std::u16string_view text) = 0;
    // Lets a waiting event through without waiting for one, so that the window stays responsive
    // during a run; may start a nested run. At most one event should come through. Qt, which the
    // dialog is built on, has no public way to take a single event off its queues: its event
    // dispatcher delivers them a pass at a time. So the dialog lets one pass through, the smallest
    // unit Qt offers: the posted events queued when the pump began (the drop of a file among
    // them), the window-system events queued and the timers due, but no event that these post,
    // which waits for the next pump. The command line has no events and lets nothing through.
    virtual void PumpOneMessage() = 0;
};

}  // namespace kelvora
