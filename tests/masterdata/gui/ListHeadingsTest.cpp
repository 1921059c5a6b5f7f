// The master-data lists show their headings whole, and the limits window opens wide enough for
// its five columns.
#include "masterdata/gui/frmCompany.h"
#include "masterdata/gui/frmEmployee.h"
#include "masterdata/gui/frmIndustria.h"
#include "tests/masterdata/MasterDataFixtures.h"
#include "tests/support/gui/AreaHost.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <memory>

using namespace qor;
using namespace qor::masterdata;

namespace {
class ListHeadingsTest : public test::MasterDataTest {};
} // namespace

TEST_F(ListHeadingsTest, NoHeadingIsCutAndTheLimitsWindowShowsEveryColumn)
{
    auto industries = std::make_unique<frmIndustria>();
    auto companies = std::make_unique<frmCompany>();
    auto employees = std::make_unique<frmEmployee>();
    for (QTreeWidget* list : {industries->lsvIndustria, companies->lsvCompany, employees->lsvEmployee}) {
        QHeaderView* h = list->header();
        for (int c = 0; c < h->count(); ++c) {
            const QString heading = list->headerItem()->text(c);
            EXPECT_GE(list->columnWidth(c), h->sectionSizeHint(c)) << heading.toStdString();
            EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(heading)) << heading.toStdString();
        }
    }
    // Opened as the program opens it, a child of the main window.
    test::AreaHost host;
    host.area.resize(1200, 800);
    host.area.show();
    frmEmployee* limits = employees.release();
    host.addChild(limits, {});
    limits->show();
    EXPECT_GE(limits->lsvEmployee->viewport()->width(), limits->lsvEmployee->header()->length());
}
