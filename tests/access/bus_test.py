# A screen reader's view of the game, through the accessibility bus (see bus_test.sh):
# the title's buttons pressed by their accessible action, every page of the first
# sister's first chapter read as text and compared with the scenario file, each page
# turn announced, and the board of the first match read cell by cell against a model of
# the opening position and its legal moves.
import glob
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

GAME = os.environ["TOWAREZE_GAME"]
SCENARIO = os.environ["TOWAREZE_SCENARIO"]
TAGS = ("<B>", "<CG>", "<GAME>", "<END>", "<CG2>")
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def pump(seconds):
    end = time.time() + seconds
    ctx = GLib.MainContext.default()
    while time.time() < end:
        while ctx.pending():
            ctx.iteration(False)
        time.sleep(0.02)


def wait(cond, seconds=10.0):
    end = time.time() + seconds
    while time.time() < end:
        try:
            if cond():
                return True
        except Exception:
            pass
        pump(0.05)
    try:
        return bool(cond())
    except Exception:
        return False


def chapter_pages(label):
    """The pages of a chapter as the scenario file writes them: after the label and its
    opening tag (with its parameter line), up to three lines, ending before a tag."""
    lines = []
    for path in sorted(glob.glob(os.path.join(SCENARIO, "*.txt"))):
        with open(path, encoding="utf-8") as f:
            lines += f.read().split("\n")
    i = [l.lower() for l in lines].index(label.lower()) + 1
    i += 2 if lines[i] in ("<B>", "<CG>") else 1
    pages = []
    while lines[i] not in TAGS:
        page = []
        while True:
            page.append(lines[i])
            i += 1
            if lines[i] in TAGS or len(page) == 3:
                break
        pages.append("\n".join(page))
    return pages


def opening_board():
    """The opening position, the player (1) to move: cells [column][row] from 0."""
    b = [[0] * 8 for _ in range(8)]
    b[3][3] = b[4][4] = 2
    b[4][3] = b[3][4] = 1
    return b


def legal(board, side):
    other = 3 - side
    out = set()
    for c in range(8):
        for r in range(8):
            if board[c][r]:
                continue
            for dc in (-1, 0, 1):
                for dr in (-1, 0, 1):
                    if dc == dr == 0:
                        continue
                    x, y, seen = c + dc, r + dr, 0
                    while 0 <= x < 8 and 0 <= y < 8 and board[x][y] == other:
                        x, y, seen = x + dc, y + dr, seen + 1
                    if seen and 0 <= x < 8 and 0 <= y < 8 and board[x][y] == side:
                        out.add((c, r))
    return out


def the_game():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "towareze":
            return app
    return None


def screen_of(app):
    """The game's view: the frame's child that is not the menu bar."""
    frame = app[0]
    for child in frame:
        if child.getRoleName() != "menu bar":
            return child
    return None


def text_of(obj):
    t = obj.queryText()
    return t.getText(0, t.characterCount)


def buttons(view):
    return [c for c in view if c.getRoleName() == "push button"]


def press(view, name):
    for b in buttons(view):
        if b.name == name:
            action = b.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            check("Press" in names, "%s has a press action" % name)
            action.doAction(names.index("Press"))
            return True
    check(False, "a button named %s on %s (there are %s)" % (name, view.name, [b.name for b in buttons(view)]))
    return False


def find_menu_item(app, name):
    """A menu bar item by its name, anywhere under the game's frame."""
    stack = [app[0]]
    while stack:
        obj = stack.pop()
        if obj is None:
            continue
        if obj.getRoleName() in ("menu item", "menu") and obj.name == name:
            return obj
        stack.extend(obj[i] for i in range(obj.childCount))
    return None


def do_action(obj):
    action = obj.queryAction()
    action.doAction(0)


def main():
    try:
        pyatspi.Registry.getDesktop(0).childCount
    except Exception as e:
        print("SKIP: the accessibility registry does not answer: %s" % e)
        return 77
    game = subprocess.Popen([GAME, "--fresh"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return play(game)
    finally:
        game.kill()
        game.wait()


def play(game):
    app = None
    if not check(wait(lambda: the_game() is not None, 20), "the game's application is on the bus"):
        return 1
    app = the_game()
    view = None

    def on_screen(name):
        nonlocal view
        view = screen_of(app)
        return view is not None and view.name == name

    # The title: its name, role and buttons (a first run has seen no picture: no gallery).
    if not check(wait(lambda: on_screen("タイトル") and len(buttons(view)) == 2, 20), "the title is named タイトル"):
        return 1
    check(view.getRoleName() == "panel", "the title is a panel (%s)" % view.getRoleName())
    check([b.name for b in buttons(view)] == ["はじめから", "おわる"],
          "the title's buttons in reading order: %s" % [b.name for b in buttons(view)])

    # Through the choices by their press actions.
    press(view, "はじめから")
    if not check(wait(lambda: on_screen("先攻・後攻の決め方") and len(buttons(view)) == 2), "はじめから leads to the turn order"):
        return 1
    check(view.getRoleName() == "dialog", "a choice is a dialog (%s)" % view.getRoleName())
    check([b.name for b in buttons(view)] == ["ランダム", "先攻"], "the turn order's choices")
    press(view, "先攻")
    if not check(wait(lambda: on_screen("妹をえらぶ") and len(buttons(view)) == 2), "先攻 leads to the sisters"):
        return 1
    check(wait(lambda: text_of(view) == "どちらの妹を選びますか？"), "the question is read: %r" % text_of(view))
    press(view, "りのは")

    # Every page of the chapter, as the scenario writes it, each turn announced.
    pages = chapter_pages("*rinoha_0")
    if not check(wait(lambda: on_screen("物語") and text_of(view) == pages[0], 15),
                 "the first page reads as the scenario's first page: %r" % (view and text_of(view))):
        return 1
    check(view.getRoleName() in ("document frame", "document text"), "a story page is a document (%s)" % view.getRoleName())
    said = []

    def heard(event):
        if event.source == view or (event.source and event.source.name == "物語"):
            said.append((event.type, event.any_data))

    pyatspi.Registry.registerEventListener(heard, "object:text-changed:insert",
                                           "object:property-change:accessible-description")
    for n in range(1, len(pages)):
        said.clear()
        if not press(view, "つぎへ"):
            return 1
        if not check(wait(lambda: text_of(view) == pages[n]), "page %d reads as the scenario's: %r" % (n + 1, text_of(view))):
            return 1
        check(wait(lambda: any(t.startswith("object:text-changed:insert") and d == pages[n] for t, d in said)),
              "page %d's text is announced as inserted" % (n + 1))
        check(any(t.startswith("object:property-change:accessible-description") for t, d in said),
              "page %d changes the page's description" % (n + 1))
    pyatspi.Registry.deregisterEventListener(heard, "object:text-changed:insert",
                                             "object:property-change:accessible-description")

    # セーブ from the menu bar: the save screen reads as its slots, the first focused,
    # and its 戻る brings the page back. (A run with --fresh keeps no save.)
    menu_save = find_menu_item(app, "セーブ")
    if not check(menu_save is not None, "the menu bar has セーブ"):
        return 1
    do_action(menu_save)
    if not check(wait(lambda: on_screen("セーブ") and len(buttons(view)) == 9, 10),
                 "セーブ opens the save screen (%s)" % (view and [b.name for b in buttons(view)])):
        return 1
    slots = [b.name for b in buttons(view)][:6]
    check(slots == ["No.%02d 空き" % n for n in range(1, 7)], "the first page's six slots, empty: %s" % slots)
    check(buttons(view)[0].getState().contains(pyatspi.STATE_FOCUSED), "the first slot has the focus")
    press(view, "戻る")
    check(wait(lambda: on_screen("物語") and text_of(view) == pages[-1]), "戻る brings the page back")

    # The chapter's match: the colour, then the board.
    press(view, "つぎへ")
    if not check(wait(lambda: on_screen("対局の準備") and len(buttons(view)) == 4, 15), "the set-up follows the chapter"):
        return 1
    check(text_of(view) == "勝負に使用するボタンを選んでね。", "the set-up's prompt: %r" % text_of(view))
    check([b.name for b in buttons(view)] == ["黄", "紫", "赤", "黄緑"], "the colours")
    press(view, "黄")

    def board():
        for c in view:
            if c.getRoleName() == "table":
                return c
        return None

    if not check(wait(lambda: on_screen("対局") and board() is not None and "あなたの番" in text_of(view), 15),
                 "the match shows a board and the player's turn"):
        return 1
    check(text_of(view) == "あなた 2、あいて 2。あなたの番です。", "the counters and the turn: %r" % text_of(view))
    table = board().queryTable()
    check(table.nRows == 8 and table.nColumns == 8, "the board is 8×8")
    model = opening_board()
    moves = legal(model, 1)
    check(moves == {(2, 3), (3, 2), (4, 5), (5, 4)}, "the model's opening moves")
    wrong = []
    for r in range(8):
        for c in range(8):
            place = "abcdefgh"[c] + str(r + 1)
            want = place + " " + ("あなたの石" if model[c][r] == 1 else "あいての石" if model[c][r] == 2
                                  else "空き、置ける" if (c, r) in moves else "空き")
            got = table.getAccessibleAt(r, c).name
            if got != want:
                wrong.append((want, got))
    check(not wrong, "every cell says its piece and whether it is legal (wrong: %s)" % wrong[:4])
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
