/*
 * Shows the welcome page of the documentation installer. The constructor fills in neutral words
 * for a null site or disc. build() puts them into the welcome text, lets the setup manager's
 * parameters fill the text's names, and shows the result in one label. shown() turns Back off and
 * Next on. prepare() and hiding() always return true, so nothing on this page holds the wizard
 * back.
 */
#include "stpgravelledocsintropage.h"

#include "stpmanager.h"
#include "stppagehelpers.h"
#include "ulkframe.h"
#include "ulksubstitute.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Kept untranslated and marked for extraction, so the constructor and title() each translate the
// same text with tr().
const char titleText[]
    = QT_TRANSLATE_NOOP("TStpGravelleDocsIntroPage", "{product} {version} {variant} Installer");

} // namespace

TStpGravelleDocsIntroPage::TStpGravelleDocsIntroPage(
    TUlkPluginAction *action, const QString &site, const QString &disc)
    : TStpPage(
        action, QStringLiteral("StpGravelleDocsIntroPage"), tr(titleText), "StpGetDestinationPage")
    , m_site(site.isNull() ? tr("the {product} web site") : site)
    , m_disc(disc.isNull() ? tr("documentation") : disc)
{ }

TStpGravelleDocsIntroPage::~TStpGravelleDocsIntroPage() = default;

QString TStpGravelleDocsIntroPage::title() const
{
    return stpManagerTitle(tr(titleText), setupManager());
}

bool TStpGravelleDocsIntroPage::prepare()
{
    return true;
}

bool TStpGravelleDocsIntroPage::build(TUlkFrame *frame)
{
    TUlkPluginPage::build(frame);
    QVBoxLayout *mainLayout = stpNewMainLayout(frame);
    // Both values go in through one arg() call, so a "%2" inside the site is left as it is. The
    // braced names are filled only afterwards, from the setup manager.
    const QString welcome
        = tr("Welcome to the {product} installer.<p>This utility will guide you through the "
             "process of installing your documentation. If you choose to not install the "
             "documentation, you can read it directly off the CD, or access it from our website "
             "at:<br><b>%1</b><br>For further details on these choices, please refer to the "
             "installation guide provided as a PDF on the %2 CD.<p>Click Next to install the "
             "{product}.")
              .arg(m_site, m_disc);
    m_heading = stpNewTextLabel(frame, QStringLiteral("fpHead"),
        ulkDropUnfilledNames(ulkSubstituteParameters(welcome, setupManager())));
    mainLayout->addWidget(m_heading);
    return true;
}

bool TStpGravelleDocsIntroPage::shown()
{
    emit background(false);
    emit enableBack(false);
    emit enableNext(true);
    return true;
}

bool TStpGravelleDocsIntroPage::hiding()
{
    return true;
}
