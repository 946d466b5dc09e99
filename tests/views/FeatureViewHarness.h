#pragma once

// One feature's real store for a view under test, with the store's main queue and Qt's events pumped together.

#include "runtime/MainQueue.h"
#include "runtime/Store.h"
#include "support/Eventually.h"
#include "views/ViewStore.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace corvale::testing {

template <class F>
struct FeatureViewHarness {
  ManualMainQueue queue;
  std::unique_ptr<Store<F>> store;

  FeatureViewHarness() { qtApp(); }
  ~FeatureViewHarness() {
    // Lets effects that are posting their last action finish before the store joins them.
    if (store) queue.runPending();
  }

  ViewStore<typename F::State, typename F::Action> start(typename F::State initial, F feature) {
    store = std::make_unique<Store<F>>(std::move(initial), std::move(feature), queue);
    return ViewStore<typename F::State, typename F::Action>::of(*store);
  }

  const typename F::State& state() const { return store->state(); }

  // Runs the store's queue and Qt's events until `done` holds; false once `patience` has passed.
  template <class Predicate>
  bool waitFor(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      queue.runPending();
      QApplication::processEvents();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      queue.runOne(std::chrono::milliseconds(5));
    }
  }

  template <class W = QWidget>
  static W* find(QWidget* root, const char* name) {
    auto* widget = root->findChild<W*>(name);
    if (!widget) ADD_FAILURE() << "no widget named " << name;
    return widget;
  }
};

// Whether `widget` would be on screen once its window is.
inline bool shown(const QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

}  // namespace corvale::testing
