// The editor's list of entries on Qt: two columns, "Short" and "Expansion",
// drawn from the rows that entry_rows.h reads as they are shown, so that
// neither its time nor its memory grows with the glossary (a list widget
// keeps an item, and a tree view a record, for every row). It selects one
// row at a time and takes the keys of a list: the arrows, Page Up and Down,
// Home and End move the selection, typing a short form's first letters
// selects the first row that begins with them; other keys go on to the
// window. A double click on a row calls `activated`. Its accessible
// description is the selected row's short form and expansion.
#pragma once
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class QHeaderView;

class EntryListView final : public QAbstractScrollArea {
public:
    explicit EntryListView(QWidget* owner);

    std::function<void()> activated;

    int RowCount() const;
    int CurrentRow() const { return current_; }
    int SelectedRow() const { return selected_ ? current_ : -1; }
    // Makes `row` current and selected, and scrolls it into view.
    void SelectRow(int row);
    void ClearSelection();
    // Nothing current, scrolled where it was as far as the rows still reach:
    // the rows were listed afresh.
    void Reset();
    // A row was inserted before `row` or removed from it: the current row
    // stays on its entry where it can.
    void RowInserted(int row);
    void RowRemoved(int row);
    // The rows' texts changed.
    void RowsChanged();
    int TopRow() const;
    int VisibleRows() const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QHeaderView* Header() const { return header_; }
    // Type-ahead, as the keys give it.
    void KeyboardSearch(const QString& typed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int RowHeight() const;
    int RowAt(int y) const;
    void UpdateScrollRange();

    QHeaderView* header_;
    int current_ = -1;
    bool selected_ = false;
    QString search_;
    QElapsedTimer searchTimer_;
    QTimer anchorTimer_;  // lays type-ahead's anchors while the editor is idle
};
