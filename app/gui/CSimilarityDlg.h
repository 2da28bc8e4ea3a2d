// The analysis dialog, the program's only window: a language list, the path of the file being
// analysed, a progress bar and the four result fields. Files dropped onto it are analysed one after
// the other in drop order, each by RunAnalysis, which talks back to the dialog through AnalysisView.
//
// A run lets pending events through now and then (PumpOneMessage), so the window stays responsive
// without a second thread. A drop arriving during a run is therefore handled inside it: its files
// are analysed, nested, and the interrupted run resumes when they are done. Each run keeps its
// state to itself; only the controls are shared, and they show whatever run wrote them last.
#pragma once

#include <QDialog>
#include <filesystem>
#include <vector>

#include "analysis/AnalysisView.h"
#include "app/gui/MessagePresenter.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;

namespace kelvora {

inline constexpr char16_t DialogCaption[] = u"Kelvora 1.0";
inline constexpr char16_t SimilarLabel[] = u"類似文：";
inline constexpr char16_t UniqueLabel[] = u"非類似文：";
inline constexpr char16_t JapaneseItem[] = u"日本語";
inline constexpr char16_t EnglishItem[] = u"English";
// Shown with a stop icon when a result file cannot be written; the reason follows on a new line.
inline constexpr char16_t WriteFailedMessage[] = u"%s に書き込めませんでした。";
// Shown with a stop icon when a run fails in any other way (for instance, out of memory).
inline constexpr char16_t AnalysisFailedMessage[] = u"%s を解析できませんでした。";

// The local files among the dropped URLs, in drop order; other URLs are left out.
std::vector<std::filesystem::path> LocalFilePaths(const QMimeData* mimeData);

class CSimilarityDlg : public QDialog, public AnalysisView {
    Q_OBJECT

public:
    // The presenter shows every message box of the dialog; it must outlive the dialog.
    explicit CSimilarityDlg(MessagePresenter& presenter, QWidget* parent = nullptr);

    void SetPathText(std::u16string_view path) override;
    int LanguageIndex() override;
    void SetProgressRange(int count) override;
    void SetProgressPosition(int position) override;
    void SetResultField(ResultField field, std::u16string_view text) override;
    void ShowMessage(std::u16string_view text) override;
    void PumpOneMessage() override;

    // Analyses the files in order, each to completion. A file error stops the list: it is shown
    // with a stop icon and the files after it are not analysed. Nor are they once the dialog has
    // been closed (a run in progress cannot be cut short). Emits FilesAnalysed at the end.
    void OnDropFiles(const std::vector<std::filesystem::path>& paths);
    // Analyses the files once the current event has been handled.
    void QueueFiles(std::vector<std::filesystem::path> paths);

signals:
    void FilesAnalysed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowHelp();
    QLineEdit* ResultFieldEdit(ResultField field) const;

    MessagePresenter& presenter_;
    QLineEdit* pathField_;
    QProgressBar* progressBar_;
    QLineEdit* similarCountField_;
    QLineEdit* uniqueCountField_;
    QLineEdit* similarShareField_;
    QLineEdit* uniqueShareField_;
    QComboBox* languageList_;
};

}  // namespace kelvora
