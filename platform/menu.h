// The menu model: the game decides captions, checks, enabled and visible states; the
// host only shows them (QtHost binds it to a native menu bar) and reports clicks.
#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class MenuItem {
 public:
  MenuItem(QString caption, int tag = 0) : Tag(tag), caption_(std::move(caption)) {}

  const QString& Caption() const { return caption_; }
  bool Checked() const { return checked_; }
  bool IsEnabled() const { return enabled_; }
  bool IsVisible() const { return visible_; }
  void SetCaption(const QString& c) { if (c != caption_) { caption_ = c; Changed(); } }
  void SetChecked(bool v) { if (v != checked_) { checked_ = v; Changed(); } }
  void SetEnabled(bool v) { if (v != enabled_) { enabled_ = v; Changed(); } }
  void SetVisible(bool v) { if (v != visible_) { visible_ = v; Changed(); } }

  int Tag;
  std::function<void(MenuItem&)> OnClick;

  // Children in menu order; the parent owns nothing (the game owns every item).
  void Add(MenuItem& child) { child.parent_ = this; children_.push_back(&child); }
  const std::vector<MenuItem*>& Children() const { return children_; }
  MenuItem* Parent() const { return parent_; }
  // Reachable by the player: it and all its parents are visible and enabled.
  bool Reachable() const;

  // Called after any change of caption, check, enabled or visible state.
  std::function<void(MenuItem&)> onChanged;

 private:
  void Changed() { if (onChanged) onChanged(*this); }
  QString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  MenuItem* parent_ = nullptr;
  std::vector<MenuItem*> children_;
};

inline bool MenuItem::Reachable() const {
  for (const MenuItem* m = this; m; m = m->parent_)
    if (!m->visible_ || !m->enabled_) return false;
  return true;
}

}  // namespace plat
