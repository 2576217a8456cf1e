#pragma once

#include "DesktopActions.h"
#include "MatrixAnimation.h"
#include "PopupBelow.h"
#include "WindowDrag.h"

#include <QDialog>
#include <QIcon>
#include <QScopedPointer>
#include <QTimer>
#include <memory>

class MatrixImage;
class QKeyEvent;
class QMenu;
class QAction;
namespace Ui {
class TAboutBox;
}

// What the about box shows and where its links lead.
struct AboutBoxContent
{
    QString product;
    QString versionText;
    QIcon icon;
    QString makerHost;
    QString makerSiteAddress; // without a trailing "/"
    QString programFolder;    // holds "license.txt"
};

// The animation of every about box: one box exists at a time, and each starts it over.
MatrixAnimation& AboutAnimation();

// The about box: the product and its version over columns of falling letters, an "Info" menu of
// links and a link to the maker's site. Dragged by any of its surfaces but the buttons and the
// link. It frees itself when it closes (Qt::WA_DeleteOnClose), so it is made with new.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(AboutBoxContent content, DesktopActions desktop = {},
                       QWidget* parent = nullptr);
    ~TAboutBox() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void InitMatrix();
    void HighDPIImageYukle();
    void FormAfterMonitorDpiChanged();
    void tmTimerTimer();
    void FormResize();
    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp();
    void BitBtn1Click();
    // The KeyDown handler of BitBtn1 and BitBtn2: Escape closes; true when it took the key.
    bool BitBtnKeyDown(QKeyEvent* event);
    void BitBtn2Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void Label5Click();

    void NewCanvas();

    QScopedPointer<Ui::TAboutBox> m_ui;
    const AboutBoxContent m_content;
    const DesktopActions m_desktop;
    QTimer tmTimer;
    QMenu* const PopupMenu1;
    QAction* Credits1;
    QAction* Howtouninstall1;
    QAction* LicensePrivacyPolicy1;
    MatrixAnimation& m_animation;
    // The letters drawn so far, at the screen's scale.
    std::unique_ptr<MatrixImage> outCanvas;
    qreal m_logoRatio = 0;
    PopupBelow m_popupBelow;
    WindowDrag m_drag;
    FormMouseEvents m_mouse{[this](QMouseEvent* event) { FormMouseDown(event); },
                            [this](QMouseEvent* event) { FormMouseMove(event); },
                            [this] { FormMouseUp(); }};
};
