// The keyboard's focus. One key table says what each key does to it; the choices and
// their places come from app/choices. A press of the focused choice is a press and a
// release of the left button at its point, through the pointer handlers: the sounds,
// looks, guards and commands of a click.
#include "app/focus.h"

#include <algorithm>

#include "app/choices.h"
#include "app/form.h"

namespace {

enum class Move { Next, Previous, Press, Back };

// The one table of the focus's keys.
struct KeyRule {
  plat::Key key;
  Move move;
};
constexpr KeyRule kKeys[] = {
    {plat::Key::Tab, Move::Next},        {plat::Key::Right, Move::Next},   {plat::Key::Down, Move::Next},
    {plat::Key::BackTab, Move::Previous}, {plat::Key::Left, Move::Previous}, {plat::Key::Up, Move::Previous},
    {plat::Key::Enter, Move::Press},     {plat::Key::Space, Move::Press},  {plat::Key::Escape, Move::Back},
};

// The ring: a line of night indigo outside a band of lantern gold, three pixels in all.
constexpr uint32_t kGold = 0xE6BE6A, kNight = 0x1B1F3A;
constexpr int kBand = 3;

// The screens where the focus works. A story page has its own keys (the page keys and
// the reader's), the board its own (the match room).
bool FocusScreen(int scene) {
  switch (scene) {
    case scTitle:
    case scOrderChoice:
    case scHeroineChoice:
    case scMatchSetup:
    case scGallery:
    case scEnding:
      return true;
    default:
      return false;
  }
}

// The screens whose way back is 戻る, back to the title (the gallery's is its own).
bool BackIsTitle(int scene) { return scene == scOrderChoice || scene == scHeroineChoice; }

}  // namespace

bool Focus::KeyDown(plat::Key key) {
  const int scene = f_.State.Scene;
  if (!FocusScreen(scene)) return false;
  const KeyRule* rule = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const KeyRule& r) { return r.key == key; });
  if (rule == std::end(kKeys)) return false;
  if (rule->move == Move::Back) {
    if (!BackIsTitle(scene)) return false;
    Hide();
    f_.ReSet_Btn1Click();  // 戻る, with its own guards
    return true;
  }
  const std::vector<choices::Choice> list = choices::OnScreen(f_);
  if (list.empty()) return true;  // a scene change or an animation: the keys wait
  auto at = std::find_if(list.begin(), list.end(), [&](const choices::Choice& c) { return c.button.id == id_; });
  if (at == list.end()) {
    // The first key of a screen focuses its first choice in reading order.
    Show(list.front().button.id);
    return true;
  }
  const int i = static_cast<int>(at - list.begin()), n = static_cast<int>(list.size());
  switch (rule->move) {
    case Move::Next:
      Show(list[(i + 1) % n].button.id);
      break;
    case Move::Previous:
      Show(list[(i + n - 1) % n].button.id);
      break;
    case Move::Press: {
      const int x = at->button.x, y = at->button.y;
      Hide();
      // As a click: the pointer comes to the choice (its hover look, the colour's
      // preview in the corner), presses and lets go.
      f_.ImageBaMouseMove(x, y);
      f_.ScreenPress(plat::MouseButton::Left, x, y);
      f_.ImageBaMouseUp(plat::MouseButton::Left, x, y);
      break;
    }
    default:
      break;
  }
  return true;
}

void Focus::Show(int id) {
  Hide();
  const std::vector<choices::Choice> list = choices::OnScreen(f_);
  auto at = std::find_if(list.begin(), list.end(), [&](const choices::Choice& c) { return c.button.id == id; });
  if (at == list.end()) return;
  const plat::Rect r = at->button.rect;
  const int o = at->ringOutset;
  ring_ = plat::Rect{std::max(0, r.Left - o), std::max(0, r.Top - o), std::min(640, r.Right + o),
                     std::min(480, r.Bottom + o)};
  const int w = ring_.Width(), h = ring_.Height();
  plat::Bitmap& screen = f_.ImageBa;
  under_ = plat::Bitmap(w, h);
  under_.CopyRect(plat::Rect{0, 0, w, h}, screen, ring_);
  for (int y = ring_.Top; y < ring_.Bottom; ++y) {
    for (int x = ring_.Left; x < ring_.Right; ++x) {
      const int edge = std::min({x - ring_.Left, ring_.Right - 1 - x, y - ring_.Top, ring_.Bottom - 1 - y});
      if (edge >= kBand) continue;
      screen.SetPixel(x, y, edge == 0 ? kNight : kGold);
    }
  }
  drawn_ = plat::Bitmap(w, h);
  drawn_.CopyRect(plat::Rect{0, 0, w, h}, screen, ring_);
  drawnAt_ = screen.Version();
  id_ = id;
}

void Focus::Hide() {
  if (id_ == 0) return;
  id_ = 0;
  plat::Bitmap& screen = f_.ImageBa;
  // Only the ring's band is put back, and only where the ring still is: whatever was
  // drawn over it since belongs to the screen now.
  const bool untouched = screen.Version() == drawnAt_;
  for (int y = ring_.Top; y < ring_.Bottom; ++y) {
    for (int x = ring_.Left; x < ring_.Right; ++x) {
      const int edge = std::min({x - ring_.Left, ring_.Right - 1 - x, y - ring_.Top, ring_.Bottom - 1 - y});
      if (edge >= kBand) continue;
      const int ux = x - ring_.Left, uy = y - ring_.Top;
      if (untouched || screen.Pixel(x, y) == drawn_.Pixel(ux, uy)) screen.SetPixel(x, y, under_.Pixel(ux, uy));
    }
  }
}
