#include "core/gui/WindowPlacement.h"

#include "core/Globals.h"
#include "platform/settings/Settings.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <cmath>

namespace qor::core {

namespace {

constexpr int kNotStored = -1;
const QString kDefaultUser = QStringLiteral("Default");

// The widget that carries position and size: the MDI frame of a child window, else the window.
QWidget* frameOf(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

bool isMainWindow(QWidget* w)
{
    return qobject_cast<QMainWindow*>(w) != nullptr;
}

bool isResizable(QWidget* w)
{
    return w->minimumSize() != w->maximumSize();
}

double twipsPerPixelX(QWidget* w)
{
    return 1440.0 / std::max(1, w->logicalDpiX());
}
double twipsPerPixelY(QWidget* w)
{
    return 1440.0 / std::max(1, w->logicalDpiY());
}

// One level of the section path. Slashes would split it, and the settings store compares names
// with case while user ids are case-blind; the empty user id (unattended runs) gets a level of
// its own.
QString level(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("%");
    QString t = name;
    t.replace('%', "%25").replace('/', "%2F").replace('\\', "%5C");
    return t;
}

QString userLevel(const QString& user)
{
    return user.compare(kDefaultUser, Qt::CaseInsensitive) == 0 ? kDefaultUser : level(user.toLower());
}

// A stored whole number; a missing or unreadable value reads as `missing`.
int readValue(const QString& section, const QString& name, int missing)
{
    const QString text = settings::GetSetting(section, name);
    if (text.isEmpty())
        return missing;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : missing;
}

struct Sections {
    QString user;
    QString fallback;
};

Sections sectionsFor(QWidget* w, const QString& section, const QString& formName, const std::optional<QString>& userId)
{
    const QString form = level(formName.isEmpty() ? w->objectName() : formName);
    const QString user = userId ? *userId : gstrUserId;
    return {section + '/' + userLevel(user) + '/' + form, section + '/' + kDefaultUser + '/' + form};
}

// User value, else the default section's value, else `missing`.
int readWithDefault(const Sections& s, const QString& name, int missing)
{
    const int v = readValue(s.user, name, kNotStored);
    if (v != kNotStored)
        return v;
    return readValue(s.fallback, name, missing);
}

// The list views of a window in control order, with their headers.
QVector<QPair<QString, QHeaderView*>> listHeaders(QWidget* w)
{
    QVector<QPair<QString, QHeaderView*>> out;
    for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
        if (v->objectName().isEmpty())
            continue;
        QHeaderView* h = nullptr;
        if (auto* tree = qobject_cast<QTreeView*>(v))
            h = tree->header();
        else if (auto* table = qobject_cast<QTableView*>(v))
            h = table->horizontalHeader();
        if (h)
            out.push_back({v->objectName(), h});
    }
    return out;
}

QString columnName(const QString& list, int logical)
{
    return list + ".ColumnWidth." + QString::number(logical + 1);
}

} // namespace

void CenterForm(QWidget* window)
{
    QWidget* frame = frameOf(window);
    // A window not shown yet has no size of its own until its layout gives it one.
    if (!frame->isVisible()) {
        if (QLayout* layout = frame->layout())
            layout->activate();
        if (!frame->testAttribute(Qt::WA_Resized))
            frame->adjustSize();
    }
    const QSize outer = frame->frameGeometry().size();
    QRect area;
    if (frame != window) {
        auto* mdi = qobject_cast<QMdiSubWindow*>(frame)->mdiArea();
        area = mdi ? QRect(QPoint(0, 0), mdi->viewport()->size()) : QRect();
    } else if (QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        area = s->geometry();
    }
    if (area.isNull())
        return;
    frame->move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
}

void SaveFormSettings(QWidget* window, const QString& section, const QString& formName,
                      const std::optional<QString>& userId)
{
    QWidget* frame = frameOf(window);
    const QString user = sectionsFor(window, section, formName, userId).user;
    const double tx = twipsPerPixelX(frame), ty = twipsPerPixelY(frame);
    const Qt::WindowStates state = frame->windowState();
    const bool minimised = state & Qt::WindowMinimized;
    const bool maximised = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (!minimised && !maximised) {
        const QSize outer = frame->frameGeometry().size();
        settings::SaveSetting(user, "Top", QString::number(std::lround(frame->y() * ty)));
        settings::SaveSetting(user, "Left", QString::number(std::lround(frame->x() * tx)));
        settings::SaveSetting(user, "Height", QString::number(std::lround(outer.height() * ty)));
        settings::SaveSetting(user, "Width", QString::number(std::lround(outer.width() * tx)));
    }
    // A window of fixed size never reopens maximised: its state is recorded as normal.
    const bool keepsState = isMainWindow(window) || isResizable(window);
    settings::SaveSetting(user, "WindowState", maximised && !minimised && keepsState ? "2" : "0");
    if (isMainWindow(window))
        return;
    for (const auto& [list, header] : listHeaders(window))
        for (int c = 0; c < header->count(); ++c)
            settings::SaveSetting(user, columnName(list, c), QString::number(std::lround(header->sectionSize(c) * tx)));
}

void LoadFormSettings(QWidget* window, const QString& section, const QString& formName,
                      const std::optional<QString>& userId)
{
    QWidget* frame = frameOf(window);
    const Sections s = sectionsFor(window, section, formName, userId);
    const double tx = twipsPerPixelX(frame), ty = twipsPerPixelY(frame);
    const bool main = isMainWindow(window);
    const bool sized = main || isResizable(window);

    const int top = readWithDefault(s, "Top", 0);
    const int left = readWithDefault(s, "Left", 0);
    const int height = sized ? readWithDefault(s, "Height", 0) : 0;
    const int width = sized ? readWithDefault(s, "Width", 0) : 0;
    const int state = sized ? readWithDefault(s, "WindowState", 2) : 0;

    // A position of 0 or less keeps the one the window was given (its design or CenterForm).
    if (top > 0)
        frame->move(frame->x(), std::lround(top / ty));
    if (left > 0)
        frame->move(std::lround(left / tx), frame->y());
    const QSize decoration = frame == window ? frame->frameGeometry().size() - frame->size() : QSize(0, 0);
    if (height > 0)
        frame->resize(frame->width(), std::max(1L, std::lround(height / ty) - decoration.height()));
    if (width > 0)
        frame->resize(std::max(1L, std::lround(width / tx) - decoration.width()), frame->height());
    frame->setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);

    if (main)
        return;
    for (const auto& [list, header] : listHeaders(window)) {
        for (int c = 0; c < header->count(); ++c) {
            int twips = readValue(s.user, columnName(list, c), kNotStored);
            if (twips == kNotStored)
                twips = readValue(s.fallback, columnName(list, c), std::lround(header->sectionSize(c) * tx));
            if (twips >= 0) // a negative width cannot be set; the column keeps its own
                header->resizeSection(c, std::lround(twips / tx));
        }
    }
}

} // namespace qor::core
