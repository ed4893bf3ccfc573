// Level 6 thinks on a thread of its own, so the window goes on painting and taking input
// while it searches. The match's own timer asks for the move at its ticks; the thread
// never touches the window or the game's arrays, only a copy of the board.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "reversi/search.h"

class OpponentThread {
 public:
  OpponentThread();
  ~OpponentThread();  // stops a search under way and waits for its thread
  OpponentThread(const OpponentThread&) = delete;
  OpponentThread& operator=(const OpponentThread&) = delete;

  // Starts thinking about the move of the side whose pieces are `own`; a search still
  // under way for another position is stopped first.
  void Start(search::Bits own, search::Bits opp, int thinkMs);
  // Whether a search for exactly this position has been started (and not dropped).
  bool Started(search::Bits own, search::Bits opp) const;
  // The move found for this position once the search has ended (its thread is then
  // joined); false while it still thinks or when it was about another position.
  bool Take(search::Bits own, search::Bits opp, search::Result& result);
  // Stops and forgets any search (a new match, 戻る, the window closing).
  void Drop();

 private:
  std::unique_ptr<search::Searcher> searcher_;  // its table is kept from move to move
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  bool running_ = false;
  search::Bits own_ = 0, opp_ = 0;
  search::Result result_;  // written by the thread before done_, read after it
};
