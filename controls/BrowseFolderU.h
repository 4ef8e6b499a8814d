#pragma once

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QFileDialog;
class QLabel;
class QWidget;

namespace quarn {

// What the folder dialog offers, by the values the shell's browse flags have.
enum class TBrowseFlag : unsigned {
    bfStatusText = 0x0004,   // a status line, even without a status text
    bfEditBox = 0x0010,      // a field to type the folder's name into
    bfValidate = 0x0020,     // a typed name that is no folder goes to OnValidateFailed
    bfIncludeFiles = 0x4000, // files are listed beside the folders
};
Q_DECLARE_FLAGS(TBrowseFlags, TBrowseFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBrowseFlags)

// The folder above which the dialog does not go.
enum class TShellFolder {
    sfDesktop,          // none: the whole file system
    sfDrives,           // the file-system root
    sfPersonal,         // the documents folder
    sfProfile,          // the home folder
    sfDesktopDirectory, // the desktop folder
};

// A shell folder's path; empty for sfDesktop, above which nothing lies.
QString ShellFolderPath(TShellFolder folder);
// The path when it lies within `root` (or there is no root), else the root itself.
QString PathWithinRoot(const QString& path, const QString& root);

// The selection as stored: a path naming an existing folder ends in "/", any other stays as given.
QString FolderSelectionText(const QString& path);
// A path as the dialog is given it: without a trailing "/" except the root itself.
QString FolderPathForDialog(const QString& path);
// A status text that fits `width` by `measure`: a folder path loses leading folders for ".../" until it
// fits, any other text (and a last folder too long alone) is cut at the end.
QString FitStatusText(const QString& text, bool isFolder, int width,
                      const std::function<int(const QString&)>& measure);

// A folder chooser: a modal folder dialog with a title, an optional status line under it and the
// selection it starts at and returns.
class TBrowseFolderDlg : public QObject {
    Q_OBJECT

public:
    explicit TBrowseFolderDlg(QObject* owner = nullptr);
    ~TBrowseFolderDlg() override;

    // Shows the dialog; true with Selection set to the chosen folder, false with it empty.
    bool Execute();

    // Asked when the typed name (with bfValidate) names no folder: `cancel` set keeps the dialog open,
    // left false ends it without a choice.
    std::function<void(TBrowseFolderDlg& sender, const QString& text, bool& cancel)> OnValidateFailed;

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    TShellFolder Root() const { return root_; }
    void SetRoot(TShellFolder root) { root_ = root; }
    TBrowseFlags Options() const { return options_; }
    void SetOptions(TBrowseFlags options) { options_ = options; }
    QString Selection() const { return selection_; }
    void SetSelection(const QString& path);
    QString StatusText() const { return statusText_; }
    void SetStatusText(const QString& text);
    bool FitStatusTextEnabled() const { return fitStatusText_; }
    void SetFitStatusText(bool fit);
    bool EnableOKButton() const { return enableOk_; }
    void SetEnableOKButton(bool enable);
    bool ShowSelectionInStatus() const { return showSelectionInStatus_; }
    void SetShowSelectionInStatus(bool show) { showSelectionInStatus_ = show; }
    bool Center() const { return center_; }
    void SetCenter(bool center) { center_ = center; }
    // The dialog's window text: the open dialog's, else the stored one.
    QString Caption() const;
    void SetCaption(const QString& caption);
    // The kind of the chosen item after Execute, as a QAbstractFileIconProvider::IconType; -1 for none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    static QString Version() { return QStringLiteral("1.00"); }
    // The window the dialog belongs to; without one, the owner when it is a widget, else the active window.
    void SetParent(QWidget* parent) { parent_ = parent; }

    // The open dialog, while Execute runs.
    QFileDialog* Dialog() const { return dialog_; }
    QLabel* StatusLabel() const { return status_; }

signals:
    void SelChanged(const QString& path);

private:
    QWidget* OwnerWindow() const;
    void ShowStatus(const QString& text);
    void ApplyOkButton();
    // Whether the dialog may end with OK: a typed name that is no folder asks OnValidateFailed.
    bool MayAccept(const QFileDialog& dialog);

    QString title_;
    QString selection_;
    QString statusText_;
    QString caption_;
    TShellFolder root_ = TShellFolder::sfDesktop;
    TBrowseFlags options_ = TBrowseFlag::bfEditBox;
    int imageIndex_ = -1;
    bool fitStatusText_ = true;
    bool enableOk_ = true;
    bool showSelectionInStatus_ = false;
    bool center_ = true;
    QPointer<QWidget> parent_;
    QFileDialog* dialog_ = nullptr; // only while Execute runs
    QLabel* status_ = nullptr;
};

} // namespace quarn
