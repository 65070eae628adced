#pragma once

#include <functional>

#include <QSplitter>

// The splitter of a score frame: one view, or two views of the same score one above the other. A split puts the
// new view in the upper row and makes it the active pane, so the earlier view goes on in the lower row. Each view
// carries its row and the number of rows as the properties "splitterRow" and "splitterRows". The splitter owns
// its views (as Qt children).
class CEMFSplitter final : public QSplitter {
    Q_OBJECT
public:
    using ViewFactory = std::function<QWidget*()>;

    static constexpr int kMaxRows = 2;
    static constexpr int kMinPaneSize = 10;

    explicit CEMFSplitter(ViewFactory createView, QWidget* parent = nullptr);
    // Stops following the focus first: the views' destruction moves the focus while the splitter is half gone.
    ~CEMFSplitter() override;

    int GetRowCount() const { return count(); }
    QWidget* GetView(int row) const { return widget(row); }
    // The view that last had the focus; the upper one right after a split.
    QWidget* GetActivePane() const;

    // Creates the first view; false when the factory gives none.
    bool CreateFirstView();
    // Splits into two rows with the upper row `upperHeight` pixels high, when there is one row now; false when
    // there are already two rows or the new view cannot be made (one pane stays).
    bool SplitRow(int upperHeight);
    // Deletes the view of a row when there are two; the other becomes row 0 of one row.
    bool DeleteView(int row);

private:
    // A new view from the factory, or null when it gives none.
    QWidget* NewView() const;
    void NumberRows();

    ViewFactory m_createView;
    QWidget* m_activePane = nullptr;  // not owned (one of the views)
    QMetaObject::Connection m_focusFollower;
};
