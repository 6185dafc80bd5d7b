// The process's threads as the kernel sees them (/proc/self/task): whether
// one of them wants a processor (it runs, or waits for one), and the most
// processor time one of them has had since a starting point. Read with no
// heap and no lock, so that the quit signals' guard can read them while the
// game's own threads hold either.
#pragma once

namespace plat {

class ThreadTimes {
public:
  // Every thread of the process but `skipped` (a thread id; the reader's
  // own). The first Read is the starting point.
  explicit ThreadTimes(long skipped);

  // Reads every thread. A thread first seen after the first reading started
  // since: its whole time counts. False when the threads cannot be read
  // (then none counts as wanting a processor).
  bool Read();

  // At the last reading: whether a thread wanted a processor.
  bool Wanting() const { return mbWanting; }
  // The most processor time, in seconds, one thread has had between the
  // first reading and the last.
  double MostProcessorSeconds() const;

  // The calling thread's id.
  static long CallingThread();

private:
  void ReadThread(long id);
  long long StartTicks(long id, long long ticks);

  static constexpr int kMostThreads = 256;
  struct Thread {
    long id;
    long long ticks;
  };

  long mSkipped;
  long mTicksASecond;
  Thread mThreads[kMostThreads] = {};
  int mCount = 0;
  bool mbRead = false; // a first reading was made
  bool mbWanting = false;
  long long mMostTicks = 0;
};

} // namespace plat
