#include "glossary-editor/entry_list_view.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "glossary-editor/entry_rows.h"

namespace {

constexpr int RowPadding = 2;   // above and below a row's text
constexpr int TextMargin = 3;   // left and right of a cell's text
constexpr QChar LineBreakSign = QChar(0x21B5);

}  // namespace

EntryListView::EntryListView(QWidget* owner) : QAbstractScrollArea(owner), header_(new QHeaderView(Qt::Horizontal, this)) {
    auto* columns = new QStandardItemModel(0, 2, header_);
    columns->setHorizontalHeaderLabels({QStringLiteral("Short"), QStringLiteral("Expansion")});
    header_->setModel(columns);
    header_->setStretchLastSection(false);
    header_->setSectionsMovable(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setAccessibleName(QStringLiteral("Columns"));
    connect(header_, &QHeaderView::sectionResized, this, [this] { viewport()->update(); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setViewportMargins(0, header_->sizeHint().height(), 0, 0);
    anchorTimer_.setInterval(0);
    connect(&anchorTimer_, &QTimer::timeout, this, [this] {
        if (!LayListedAnchor()) anchorTimer_.stop();
    });
}

int EntryListView::RowCount() const { return ListedEntryCount(); }

int EntryListView::RowHeight() const { return fontMetrics().height() + 2 * RowPadding; }

int EntryListView::VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }

int EntryListView::TopRow() const { return verticalScrollBar()->value(); }

int EntryListView::RowAt(int y) const {
    const int row = TopRow() + y / RowHeight();
    return y >= 0 && row < RowCount() ? row : -1;
}

void EntryListView::UpdateScrollRange() {
    verticalScrollBar()->setRange(0, std::max(0, RowCount() - VisibleRows()));
    verticalScrollBar()->setPageStep(VisibleRows());
    verticalScrollBar()->setSingleStep(1);
}

void EntryListView::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) return;
    current_ = row;
    selected_ = true;
    // The rows are drawn, not widgets: a screen reader learns the selected one from the description.
    const ListedEntry& entry = ListedEntryAt(row);
    setAccessibleDescription(QString::fromStdU16String(entry.shortForm) + QStringLiteral(": ") +
                             QString::fromStdU16String(entry.expansion).replace(u'\r', u' '));
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    if (row < TopRow()) {
        verticalScrollBar()->setValue(row);
    } else if (row >= TopRow() + VisibleRows()) {
        verticalScrollBar()->setValue(row - VisibleRows() + 1);
    }
    viewport()->update();
}

void EntryListView::ClearSelection() {
    selected_ = false;
    viewport()->update();
}

void EntryListView::Reset() {
    current_ = -1;
    selected_ = false;
    anchorTimer_.start();
    UpdateScrollRange();  // which keeps the scroll position where the rows still reach
    viewport()->update();
}

void EntryListView::RowInserted(int row) {
    if (current_ >= row) ++current_;
    UpdateScrollRange();
    viewport()->update();
}

void EntryListView::RowRemoved(int row) {
    if (current_ > row) --current_;
    current_ = std::min(current_, RowCount() - 1);
    UpdateScrollRange();
    viewport()->update();
}

void EntryListView::RowsChanged() { viewport()->update(); }

int EntryListView::ColumnWidth(int column) const { return header_->sectionSize(column); }

void EntryListView::SetColumnWidth(int column, int width) { header_->resizeSection(column, width); }

void EntryListView::KeyboardSearch(const QString& typed) {
    // As a list view does: keys typed within the input interval make one
    // text; a new text, or one key typed again, starts after the current row.
    const bool continued = searchTimer_.isValid() && searchTimer_.elapsed() < QApplication::keyboardInputInterval();
    search_ = continued ? search_ + typed : typed;
    searchTimer_.start();
    const bool sameKey = search_.size() > 1 && search_.count(search_.back()) == search_.size();
    const QString text = sameKey ? QString(search_.back()) : search_;
    const int from = current_ < 0 ? 0 : current_ + (!continued || sameKey ? 1 : 0);
    const int row = ListedRowStartingWith(text.toStdU16String(), from);
    if (row >= 0) SelectRow(row);
}

void EntryListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int height = RowHeight();
    const int left[2] = {0, ColumnWidth(0)};
    const int widths[2] = {ColumnWidth(0), ColumnWidth(1)};
    const int last = std::min(RowCount(), TopRow() + viewport()->height() / height + 1);
    for (int row = TopRow(); row < last; ++row) {
        const QRect rect(0, (row - TopRow()) * height, viewport()->width(), height);
        const bool selected = selected_ && row == current_;
        if (selected) painter.fillRect(rect, palette().brush(hasFocus() ? QPalette::Active : QPalette::Inactive,
                                                             QPalette::Highlight));
        painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        const ListedEntry& entry = ListedEntryAt(row);
        QString texts[2] = {QString::fromStdU16String(entry.shortForm), QString::fromStdU16String(entry.expansion)};
        // A stored line break, a carriage return a list would draw as nothing, shows as a return sign.
        texts[1].replace(u'\r', LineBreakSign);
        for (int column = 0; column < 2; ++column) {
            const QRect cell(left[column] + TextMargin, rect.top(), widths[column] - 2 * TextMargin, height);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             fontMetrics().elidedText(texts[column], Qt::ElideRight, cell.width()));
        }
        if (row == current_ && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect;
            focus.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void EntryListView::keyPressEvent(QKeyEvent* event) {
    const int count = RowCount();
    const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    int row = -1;
    switch (event->key()) {
        case Qt::Key_Up: row = current_ < 0 ? 0 : current_ - 1; break;
        case Qt::Key_Down: row = current_ < 0 ? 0 : current_ + 1; break;
        case Qt::Key_PageUp: row = std::max(0, current_ - VisibleRows()); break;
        case Qt::Key_PageDown: row = std::min(count - 1, std::max(current_, 0) + VisibleRows()); break;
        case Qt::Key_Home: row = 0; break;
        case Qt::Key_End: row = count - 1; break;
        default: {
            const QString text = event->text();
            if (plain && !text.isEmpty() && text[0].isPrint()) {
                KeyboardSearch(text);
                return;
            }
            event->ignore();  // the window's keys: Delete, Insert, Return, Escape
            return;
        }
    }
    if (!plain) {
        event->ignore();
        return;
    }
    if (row >= 0 && row < count) SelectRow(row);
}

void EntryListView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const int row = RowAt(event->position().toPoint().y());
    if (row >= 0) SelectRow(row);
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    if (row < 0) return;
    SelectRow(row);
    if (activated) activated();
}

void EntryListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - header_->sizeHint().height(), area.width(),
                         header_->sizeHint().height());
    UpdateScrollRange();
}

void EntryListView::scrollContentsBy(int, int) { viewport()->update(); }

void EntryListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void EntryListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
