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
    // An OK-only message box.
    virtual void ShowMessage(std::u16string_view text) = 0;
    // Lets at most one pending event through without waiting; may start a nested run.
    virtual void PumpOneMessage() = 0;
};

}  // namespace kelvora
