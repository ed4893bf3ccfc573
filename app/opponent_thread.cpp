/*
 * Runs one search at a time on its own thread: Start drops any earlier search and records the
 * position, the thread stores result_ then sets done_, and Take returns it only for that same
 * position, joining first.
 */
#include "app/opponent_thread.h"

OpponentThread::OpponentThread() : searcher_(std::make_unique<search::Searcher>()) {}

OpponentThread::~OpponentThread() { Drop(); }

void OpponentThread::Drop() {
  if (thread_.joinable()) {
    // The searcher gets stop_ as limits.stop, so it is raised before the join.
    stop_.store(true);
    thread_.join();
  }
  running_ = false;
  stop_.store(false);
  done_.store(false);
}

void OpponentThread::Start(search::Bits own, search::Bits opp, int thinkMs) {
  Drop();
  own_ = own;
  opp_ = opp;
  running_ = true;
  thread_ = std::thread([this, own, opp, thinkMs] {
    search::Limits limits;
    limits.thinkMs = thinkMs;
    limits.stop = &stop_;
    result_ = searcher_->Think(own, opp, limits);
    // This release pairs with Take's acquire load, so Take sees result_ fully written.
    done_.store(true, std::memory_order_release);
  });
}

bool OpponentThread::Started(search::Bits own, search::Bits opp) const {
  return running_ && own == own_ && opp == opp_;
}

bool OpponentThread::Take(search::Bits own, search::Bits opp, search::Result& result) {
  if (!Started(own, opp) || !done_.load(std::memory_order_acquire)) return false;
  thread_.join();
  result = result_;
  running_ = false;
  done_.store(false);
  return true;
}
