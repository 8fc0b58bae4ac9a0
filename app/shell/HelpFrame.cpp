#include "HelpFrame.h"

#include "DesignFont.h"

#include "WebSites.h"
#include "rUtils.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFont helpFont(int APixelHeight, bool ABold)
{
    return DesignFont(QApplication::font(), APixelHeight, ABold);
}

QLabel *text(const QString &AText, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setWordWrap(true);
    label->setFont(helpFont(15, false));
    return label;
}

// A link: link colour, hand cursor, reachable by keyboard; activating it
// calls AClick. The text is shown as plain text inside the link.
QLabel *link(const QString &AText, int APixelHeight, QWidget *AParent)
{
    auto *label = new QLabel(AParent);
    label->setTextFormat(Qt::RichText);
    // The text is escaped so that "A & B" or a "<" is not read as markup. The "#" target only
    // makes the label emit linkActivated; QLabel follows no link by itself unless external links
    // are switched on.
    label->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(AText.toHtmlEscaped()));
    label->setFont(helpFont(APixelHeight, false));
    label->setCursor(Qt::PointingHandCursor);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Gives assistive tools the bare text in place of the markup the label holds.
    label->setAccessibleName(AText);
    return label;
}

} // namespace

THelpFrame::THelpFrame(QWidget *AParent)
    : QWidget(AParent)
{
    setMinimumSize(MinWidth, MinHeight);
    resize(503, 799);
    // A document's background (white in a normal palette) from the
    // desktop's palette, so that a high-contrast palette holds.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    lblTitle = new QLabel(tr("Tellmo Vuzoruzize - Hjälp"), this);
    lblTitle->setFont(helpFont(29, true));
    lblTitle->setWordWrap(true);
    lblIntro = text(tr("Med Tellmo Vuzoruzize skapar du talböcker från MTM på minneskort med ett "
                       "enkelt knapptryck."),
                    this);
    lblHowTo = text(tr("När du laddar ned böcker från MTM till nedladdningsmappen visas Tellmo "
                       "Vuzoruzize automatiskt. Böckerna är automatiskt valda. Sätt i ett minneskort "
                       "och klicka på Go eller tryck Ctrl+G."),
                    this);
    lblLearnMore = new QLabel(tr("Lär dig mer"), this);
    lblLearnMore->setFont(helpFont(26, true));
    lblOpenManual = link(tr("- Öppna manualen online"), 15, this);
    lblInstructionVideo = link(tr("- Se instruktionsvideon"), 15, this);
    connect(lblOpenManual, &QLabel::linkActivated, this, &THelpFrame::lblOpenManualClick);
    connect(lblInstructionVideo, &QLabel::linkActivated, this, &THelpFrame::lblInstructionVideoClick);

    pnlFooter = new QFrame(this);
    pnlFooter->setFrameShape(QFrame::NoFrame);
    auto *line = new QFrame(pnlFooter);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    lblContact = text(tr("Behöver du hjälp?"), pnlFooter);
    // The address is shown, not opened: a click does nothing.
    lblEmail = new QLabel(TWebSites::SUPPORT_EMAIL(), pnlFooter);
    lblEmail->setFont(helpFont(26, false));
    lblEmail->setCursor(Qt::PointingHandCursor);
    lblEmail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // In the link colour of the palette in use, also after the palette
    // changes (the desktop's dark mode switched on or off).
    lblEmail->setForegroundRole(QPalette::Link);
    lblEmail->setVisible(!lblEmail->text().isEmpty());

    auto *footer = new QVBoxLayout(pnlFooter);
    footer->addWidget(line);
    footer->addWidget(lblContact);
    footer->addWidget(lblEmail);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(lblTitle);
    layout->addWidget(lblIntro);
    layout->addWidget(lblHowTo);
    layout->addSpacing(12);
    layout->addWidget(lblLearnMore);
    layout->addWidget(lblOpenManual);
    layout->addWidget(lblInstructionVideo);
    layout->addStretch(1);
    layout->addWidget(pnlFooter);
}

void THelpFrame::lblOpenManualClick()
{
    TrUtils::Execute(TWebSites::URL_MANUAL());
}

void THelpFrame::lblInstructionVideoClick()
{
    TrUtils::Execute(TWebSites::URL_VIDEO());
}
