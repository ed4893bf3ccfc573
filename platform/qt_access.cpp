// The view's accessible interface. Its children are the screen's buttons (each with a
// press action, a click at the button's point through the host's own input path) and,
// in a match, the board as an 8×8 table of cells. The view's role and name are the
// screen's, its text (and description) the words the screen shows. After every event the
// host runs, the screen's description is asked anew and what changed is announced:
// the screen's name, its words (a page turned), buttons come and gone, the focus, the
// cells.
#include "platform/qt_access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <map>
#include <memory>

#include "platform/access.h"
#include "platform/qt_host.h"

namespace plat {

namespace {

// Declared ahead so that each Part can keep a pointer back to the screen, whose current
// description answers every query a part gets.
class ScreenAccessible;

// Maps each view widget to the host that drives it. Factory builds a screen interface only for
// widgets listed here. A view leaves the map when it is destroyed, so a queued press and the
// host's afterEvent test membership before they touch the host.
QHash<QObject*, QtHost*>& Views() {
  static QHash<QObject*, QtHost*> views;
  return views;
}

// A rectangle of game pixels on the desktop, in the view's logical pixels.
QRect OnDesktop(QWidget* view, QtHost* host, const Rect& r) {
  // Game pixels times the host's device pixels per game pixel, divided by the widget's device
  // pixel ratio, gives logical pixels. For example, 4 device pixels per game pixel on a ratio of 2
  // gives a scale of 2, so a left edge at game pixel 10 lands 20 logical pixels right of the
  // view's origin. Each value is truncated by int().
  const qreal scale = host->PixelsPerGamePixel() / view->devicePixelRatioF();
  // The bus wants rectangles in desktop coordinates, so the view's own origin is mapped to global
  // first.
  const QPoint at = view->mapToGlobal(QPoint(0, 0));
  return QRect(at.x() + int(r.Left * scale), at.y() + int(r.Top * scale), int(r.Width() * scale),
               int(r.Height() * scale));
}

// A child of the view: a button, the board or one of its cells.
class Part : public QAccessibleInterface {
 public:
  // The pointer to the screen is not owned. Parts are registered with QAccessible, and
  // ScreenAccessible deletes them through deleteAccessibleInterface, either in Update or in its
  // destructor.
  explicit Part(ScreenAccessible* screen) : screen_(screen) {}
  // A part has no QObject of its own, so Qt cannot tie its lifetime to one. It lives exactly as
  // long as its registration does.
  QObject* object() const override { return nullptr; }
  // Defined after ScreenAccessible is complete, because it goes through the screen's view.
  QWindow* window() const override;
  // Every part is a leaf by default: it has no relations, focus child or children, and setText is
  // ignored because everything here is read-only. BoardPart overrides the child queries for its 64
  // cells.
  QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  ScreenAccessible* screen_;
};

// Keeps only the button's id, not a pointer into the description. Update replaces the whole
// description, so each query looks the id up again, and a part whose button has gone answers empty
// and invalid.
class ButtonPart : public Part, public QAccessibleActionInterface {
 public:
  ButtonPart(ScreenAccessible* screen, int id) : Part(screen), id_(id) {}
  int id() const { return id_; }
  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override;
  // Only the action interface is offered; its single action is the standard press.
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Linear search of the current description's buttons by id; nullptr once the button is no longer
  // on the screen.
  const SpokenButton* Button() const;
  int id_;
};

class BoardPart;

// Column and row are fixed when the cell is made. The piece and the legal-move flag are read from
// the screen's description on every query, so the same 64 cells serve every match.
class CellPart : public Part, public QAccessibleTableCellInterface {
 public:
  CellPart(ScreenAccessible* screen, BoardPart* board, int column, int row)
      : Part(screen), board_(board), column_(column), row_(row) {}
  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override;
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  bool isSelected() const override { return false; }
  QAccessibleInterface* table() const override;

 private:
  BoardPart* board_;
  int column_, row_;
};

class BoardPart : public Part, public QAccessibleTableInterface {
 public:
  explicit BoardPart(ScreenAccessible* screen) : Part(screen) {}
  // Cells are stored row-major at r*8+c, the order child(i) and Cell(column, row) both use. For
  // example, column 2 and row 1 is index 10.
  void MakeCells() {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        cells_[r * 8 + c] = new CellPart(screen_, this, c, r);
        QAccessible::registerAccessibleInterface(cells_[r * 8 + c]);
      }
  }
  bool isValid() const override;
  QAccessibleInterface* parent() const override;
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QStringLiteral("盤");
    if (t == QAccessible::Description) return QStringLiteral("8×8。列は左から a〜h、行は上から 1〜8");
    return QString();
  }
  QRect rect() const override;
  QAccessible::Role role() const override { return QAccessible::Table; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::TableInterface ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
  }
  // Indices outside 0..63 give nullptr rather than reading past the array.
  QAccessibleInterface* child(int i) const override { return i >= 0 && i < 64 ? cells_[i] : nullptr; }
  int childCount() const override { return 64; }
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (int i = 0; i < 64; ++i)
      if (cells_[i] == c) return i;
    return -1;
  }
  // Does no bounds check, so callers must keep column and row in 0..7. cellAt checks the range
  // before calling it.
  QAccessibleInterface* Cell(int column, int row) const { return cells_[row * 8 + column]; }
  // The table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  // Qt's table interface passes the row first, while Cell takes the column first; the arguments
  // are swapped here on purpose.
  QAccessibleInterface* cellAt(int row, int column) const override {
    return row >= 0 && row < 8 && column >= 0 && column < 8 ? Cell(column, row) : nullptr;
  }
  int selectedCellCount() const override { return 0; }
  QList<QAccessibleInterface*> selectedCells() const override { return {}; }
  // Columns are named by letter and rows by number from 1. Column 2 is "c" and row 0 is "1",
  // matching the place names in CellPart::text.
  QString columnDescription(int column) const override { return QString(QChar('a' + column)); }
  int columnCount() const override { return 8; }
  QString rowDescription(int row) const override { return QString::number(row + 1); }
  int rowCount() const override { return 8; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return 0; }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override { return {}; }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int) const override { return false; }
  bool selectRow(int) override { return false; }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

 private:
  // All null until MakeCells runs, which Update calls right after registering the board.
  CellPart* cells_[64] = {};
};

// The view: the screen itself.
class ScreenAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  // Pane is only the starting role handed to the base class; role() below answers from the
  // screen's kind.
  ScreenAccessible(QWidget* view, QtHost* host) : QAccessibleWidget(view, QAccessible::Pane), host_(host) {
    Update(false);  // the screen as it is now; nobody has been told anything yet
  }
  // Removes every part this screen registered: the buttons, then the 64 cells, then the board
  // itself. The board may still exist from an earlier match even when no match is on.
  ~ScreenAccessible() override {
    for (auto& [id, b] : buttons_) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(b));
    if (board_) {
      for (int i = 0; i < 64; ++i) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(board_->child(i)));
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(board_));
    }
  }

  // The parts read everything they report from here.
  const SpokenScreen& Said() const { return said_; }
  QWidget* View() const { return widget(); }
  QtHost* Host() const { return host_; }

  // Asks the game what the screen says and, with `announce`, tells the bus what changed.
  void Update(bool announce = true);
  // A press and release of the left button at (x, y), once the bus's call is answered.
  void PressAt(int x, int y) {
    // The QPointer is cleared if the widget dies before the timer fires. With the widget as
    // context, Qt also drops the timer along with it. The host pointer is only used while the view
    // is still in Views.
    QPointer<QWidget> view = widget();
    QtHost* host = host_;
    QTimer::singleShot(0, widget(), [view, host, x, y] {
      if (!view || !Views().contains(view.data())) return;
      host->OnMouse(1, Qt::NoButton, x, y);  // the pointer comes to the button, as for a click
      // Kind 0 is a press and kind 2 a release in QtHost::OnMouse; a move (kind 1) goes first.
      host->OnMouse(0, Qt::LeftButton, x, y);
      host->OnMouse(2, Qt::LeftButton, x, y);
    });
  }

  // QAccessibleInterface
  QAccessible::Role role() const override {
    // Chosen by the screen's kind: story and ending read as documents, a choice as a dialog, a
    // picture as a graphic, the gallery as a list; any other kind stays a pane.
    switch (said_.kind) {
      case ScreenKind::Story:
      case ScreenKind::Ending:
        return QAccessible::Document;
      case ScreenKind::Choice:
        return QAccessible::Dialog;
      case ScreenKind::Picture:
        return QAccessible::Graphic;
      case ScreenKind::Gallery:
        return QAccessible::List;
      default:
        return QAccessible::Pane;
    }
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return said_.name;
    if (t == QAccessible::Description) return said_.text;
    return QString();
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    // Reported as multi-line as soon as the words contain a newline.
    s.multiLine = said_.text.contains(QLatin1Char('\n'));
    return s;
  }
  // Buttons come first in reading order, then the board as the last child while a match is on. For
  // example, 3 buttons and a board give 4 children, with the board at index 3.
  int childCount() const override { return int(order_.size()) + (said_.board ? 1 : 0); }
  QAccessibleInterface* child(int i) const override {
    if (i >= 0 && i < int(order_.size())) return order_[size_t(i)];
    // board_ is kept after a match ends, so said_.board decides whether it counts, not the
    // pointer.
    if (said_.board && i == int(order_.size())) return board_;
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* c) const override {
    for (size_t i = 0; i < order_.size(); ++i)
      if (order_[i] == c) return int(i);
    if (said_.board && c == board_) return int(order_.size());
    return -1;
  }
  // Follows the focused flag the game reports for each button, not Qt's own widget focus.
  QAccessibleInterface* focusChild() const override {
    for (ButtonPart* b : order_)
      if (b->state().focused) return b;
    return nullptr;
  }
  // Buttons are tested before the board, and the first hit wins. Inside the board this returns the
  // board itself, never one of its cells.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    // The text interface lets a screen reader walk through the screen's words; everything else
    // comes from the widget base class.
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // QAccessibleTextInterface: the screen's words, read-only, without a caret.
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // Qt passes an end offset, so the length for mid is end - start.
  QString text(int start, int end) const override { return said_.text.mid(start, end - start); }
  int characterCount() const override { return int(said_.text.size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  // A single run covers all the words, with no attributes on it.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }

  BoardPart* Board() const { return board_; }

 private:
  ButtonPart* Find(int id) const {
    auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
  }
  QtHost* host_;
  SpokenScreen said_;
  std::map<int, ButtonPart*> buttons_;  // by id, registered with QAccessible
  std::vector<ButtonPart*> order_;      // in reading order
  // Made the first time a board appears and kept from then on, so its cells are registered only
  // once.
  BoardPart* board_ = nullptr;
};

// Does nothing when the new description equals the stored one, so an event that changed nothing
// sends nothing to the bus.
void ScreenAccessible::Update(bool announce) {
  SpokenScreen now;
  // Without a describe handler the description stays default-built, and the screen then reads as
  // empty.
  if (host_->events.describe) host_->events.describe(now);
  if (now == said_) return;
  // The old description is copied out before said_ is overwritten, because every step below
  // compares old with new.
  const SpokenScreen was = said_;
  said_ = now;
  QWidget* view = widget();
  // With announce false, as in the constructor, the parts and said_ are still brought up to date
  // but no event is sent.
  auto tell = [announce](QAccessibleEvent& e) {
    if (announce) QAccessible::updateAccessibility(&e);
  };

  // Buttons gone, then buttons come, in the new reading order.
  std::map<int, const SpokenButton*> nowById;
  // The pointers point into now.buttons and stay valid only while now lives, which is until the
  // end of this method.
  for (const SpokenButton& b : now.buttons) nowById[b.id] = &b;
  for (auto it = buttons_.begin(); it != buttons_.end();) {
    if (nowById.count(it->first)) {
      ++it;
      continue;
    }
    // The part is taken out of both containers before its event and deleted only after it, so the
    // ObjectDestroyed event still refers to a live interface.
    ButtonPart* gone = it->second;
    it = buttons_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), gone), order_.end());
    QAccessibleEvent e(gone, QAccessible::ObjectDestroyed);
    tell(e);
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(gone));
  }
  std::vector<ButtonPart*> created;
  // Rebuilt from the new list so the child indices follow the new reading order. A button whose id
  // stays keeps the same part, so the bus keeps the same object for it.
  order_.clear();
  for (const SpokenButton& b : now.buttons) {
    ButtonPart* part = Find(b.id);
    if (!part) {
      part = new ButtonPart(this, b.id);
      QAccessible::registerAccessibleInterface(part);
      buttons_[b.id] = part;
      created.push_back(part);
    }
    order_.push_back(part);
  }
  // Announced only once order_ is complete, so a new button's index among its siblings is already
  // right when the bus asks.
  for (ButtonPart* part : created) {
    QAccessibleEvent e(part, QAccessible::ObjectCreated);
    tell(e);
  }

  // The board comes with the match and goes with it.
  if (now.board && !board_) {
    board_ = new BoardPart(this);
    QAccessible::registerAccessibleInterface(board_);
    board_->MakeCells();
  }
  // When the board appears or goes, one event on the board stands for all of its cells. While it
  // stays, each cell whose piece or legal flag changed gets its own NameChanged, since both feed
  // into the cell's name.
  if (now.board != was.board && board_) {
    QAccessibleEvent e(board_, now.board ? QAccessible::ObjectCreated : QAccessible::ObjectDestroyed);
    tell(e);
  } else if (now.board) {
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 8; ++r)
        if (now.cells[c][r].piece != was.cells[c][r].piece || now.cells[c][r].legal != was.cells[c][r].legal) {
          QAccessibleEvent e(board_->Cell(c, r), QAccessible::NameChanged);
          tell(e);
        }
  }

  // The screen: its name and role with a new screen, its words with a new page.
  if (now.name != was.name || now.kind != was.kind) {
    QAccessibleEvent e(view, QAccessible::NameChanged);
    tell(e);
  }
  if (now.text != was.text) {
    // The whole old text is reported as replaced from offset 0. DescriptionChanged follows because
    // the screen's description is those same words.
    QAccessibleTextUpdateEvent t(view, 0, was.text, now.text);
    tell(t);
    QAccessibleEvent d(view, QAccessible::DescriptionChanged);
    tell(d);
  }

  // The keyboard's focus: the focused button, or the screen itself again.
  int focusWas = 0, focusNow = 0;
  for (const SpokenButton& b : was.buttons)
    if (b.focused) focusWas = b.id;
  for (const SpokenButton& b : now.buttons)
    if (b.focused) focusNow = b.id;
  if (focusNow != focusWas) {
    // The state-change event flags focus as the state that changed on the button that lost it. A
    // button that left the screen was already deleted above, so Find gives nullptr and nothing is
    // sent for it.
    if (ButtonPart* lost = Find(focusWas)) {
      QAccessible::State s;
      s.focused = true;
      QAccessibleStateChangeEvent e(lost, s);
      tell(e);
    }
    if (ButtonPart* got = Find(focusNow)) {
      QAccessibleEvent e(got, QAccessible::Focus);
      tell(e);
    } else if (view->hasFocus()) {
      QAccessibleEvent e(view, QAccessible::Focus);
      tell(e);
    }
  }
  // Checks buttons present both before and after. A change in the description alone is also
  // announced as NameChanged.
  for (const SpokenButton& b : now.buttons) {
    for (const SpokenButton& o : was.buttons)
      if (o.id == b.id && (o.name != b.name || o.description != b.description))
        if (ButtonPart* p = Find(b.id)) {
          QAccessibleEvent e(p, QAccessible::NameChanged);
          tell(e);
        }
  }
}

// Parts have no widget of their own, so they report the top-level window of the screen's view.
QWindow* Part::window() const { return screen_->View()->window()->windowHandle(); }

const SpokenButton* ButtonPart::Button() const {
  for (const SpokenButton& b : screen_->Said().buttons)
    if (b.id == id_) return &b;
  return nullptr;
}
// A part stays registered until the next Update deletes it; until then it reports itself invalid
// once its id is gone.
bool ButtonPart::isValid() const { return Button() != nullptr; }
QAccessibleInterface* ButtonPart::parent() const { return screen_; }
QString ButtonPart::text(QAccessible::Text t) const {
  const SpokenButton* b = Button();
  if (!b) return QString();
  if (t == QAccessible::Name) return b->name;
  if (t == QAccessible::Description) return b->description;
  return QString();
}
QRect ButtonPart::rect() const {
  const SpokenButton* b = Button();
  return b ? OnDesktop(screen_->View(), screen_->Host(), b->rect) : QRect();
}
QAccessible::State ButtonPart::state() const {
  QAccessible::State s;
  s.focusable = true;
  const SpokenButton* b = Button();
  // A button missing from the description is reported as invisible and never as focused.
  s.focused = b && b->focused;
  if (!b) s.invisible = true;
  return s;
}
void ButtonPart::doAction(const QString& name) {
  const SpokenButton* b = Button();
  // The press goes to the button's own point (x, y) from the description, not to the middle of its
  // rectangle, and only for the standard press action.
  if (b && name == pressAction()) screen_->PressAt(b->x, b->y);
}

// Invalid between matches, even though board_ itself is kept.
bool BoardPart::isValid() const { return screen_->Said().board; }
QAccessibleInterface* BoardPart::parent() const { return screen_; }
QRect BoardPart::rect() const { return OnDesktop(screen_->View(), screen_->Host(), screen_->Said().boardRect); }

bool CellPart::isValid() const { return screen_->Said().board; }
QAccessibleInterface* CellPart::parent() const { return board_; }
QAccessibleInterface* CellPart::table() const { return board_; }
QString CellPart::text(QAccessible::Text t) const {
  // The description's cells are indexed by column first, then row.
  const SpokenCell& cell = screen_->Said().cells[column_][row_];
  const QString place = QString(QChar('a' + column_)) + QString::number(row_ + 1);
  if (t == QAccessible::Name) {
    // Pieces 1 and 2 take the first two names; any other value counts as empty, and only an empty
    // cell can be marked as a legal move.
    const QString what = cell.piece == 1   ? QStringLiteral("あなたの石")
                         : cell.piece == 2 ? QStringLiteral("あいての石")
                         : cell.legal      ? QStringLiteral("空き、置ける")
                                           : QStringLiteral("空き");
    return place + QLatin1Char(' ') + what;
  }
  if (t == QAccessible::Description) return cell.legal ? QStringLiteral("置ける") : QString();
  return QString();
}
QRect CellPart::rect() const {
  // Cells step 51 game pixels from an origin at (14, 36). For example, column 2 and row 1 start at
  // left 116, top 87.
  const int l = 14 + 51 * column_, t = 36 + 51 * row_;
  return OnDesktop(screen_->View(), screen_->Host(), Rect{l, t, l + 50, t + 50});
}

// Qt asks this factory for each object that needs an interface. Only views entered by
// InstallAccess get a ScreenAccessible; nullptr leaves every other object to Qt's own factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto it = Views().find(object);
  if (it == Views().end()) return nullptr;
  return new ScreenAccessible(static_cast<QWidget*>(object), it.value());
}

}  // namespace

void InstallAccess(QtHost& host, QWidget* view) {
  // A function-level static, so the factory is installed once per process even when InstallAccess
  // runs for several hosts.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
  // The view is mapped to its host before any query can reach Factory, and it is taken out of the
  // map when the widget is destroyed.
  Views().insert(view, &host);
  QObject::connect(view, &QObject::destroyed, [view] { Views().remove(view); });
  view->setAccessibleName(QStringLiteral("トワレーゼ"));
  // Runs after each event the host handles. It skips the work when no assistive technology is
  // listening, when the host is closed, or when the view is gone. dynamic_cast guards against the
  // view's interface having come from somewhere other than Factory.
  host.afterEvent = [&host, view] {
    if (!QAccessible::isActive() || host.Closed() || !Views().contains(view)) return;
    if (auto* screen = dynamic_cast<ScreenAccessible*>(QAccessible::queryAccessibleInterface(view))) screen->Update();
  };
}

}  // namespace plat
