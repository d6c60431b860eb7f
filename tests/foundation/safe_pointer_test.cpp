/*
 * Checks pointers that turn null once their target is gone. A pointer joins the registry of its
 * target, which is either the target's base class or a member reached through
 * GetSafePointerInterface, and leaves it on Reset or destruction. The registry's list is not read
 * directly: the tests add a counting probe beside the real pointers, call ReleaseAll or destroy
 * the target, and look at who was told. Two further concerns are the shared record that Get
 * writes, a target together with its auxiliary word, and the behaviour of registry and record
 * under several threads.
 */
#include "foundation/safe_pointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "minigames/laser_line.h"
#include "scene/base_entity.h"

namespace {

// A target whose registry is its base class.
class TBaseTarget : public TSafePointerInterface<TBaseTarget*> {};

// Counts how often the registry told it the target is gone: shows what the registry listed.
class CountingPointer : public ISafePointer {
public:
    // Nothing here registers the probe, so a test has to list it with AddPointer by hand.
    void OnTargetDestroyed() override { ++calls; }
    int calls = 0;
};

// A registry that records the removals it is asked for.
class RecordingRegistry : public TSafePointerInterface<TBaseTarget*> {
public:
    // The count goes up before the call is forwarded, so a request for a pointer that is not
    // listed counts too. Forwarding keeps the real list correct.
    void Remove(ISafePointer* pointer) override {
        ++removals;
        TSafePointerInterface<TBaseTarget*>::Remove(pointer);
    }
    int removals = 0;
};

// Holds its registry as a member, so the pointer's calls arrive at the recording override while
// the target itself inherits nothing.
class TRecordingTarget {
public:
    RecordingRegistry& GetSafePointerInterface() { return registry; }
    RecordingRegistry registry;
};

TEST(SafePointerTest, AllPointersToATargetAreClearedWhenItDies) {
    auto entity = std::make_unique<CBaseEntity>();
    TSafePointer<CBaseEntity*> first(entity.get());
    TSafePointer<CBaseEntity*> copy(first);
    TSafePointer<CBaseEntity*> assigned;
    // Assignment onto a pointer without a target has to register it as well, just as the copy
    // constructor does.
    assigned = copy;
    TSafePointer<CBaseEntity*> empty;
    ASSERT_TRUE(first.IsValid() && copy.IsValid() && assigned.IsValid());
    EXPECT_EQ(copy.Get(), entity.get());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.Get(), nullptr);

    entity.reset();
    // The loop takes addresses, so it examines the three registered objects themselves and creates
    // no further copies.
    for (auto* pointer : {&first, &copy, &assigned}) {
        EXPECT_FALSE(pointer->IsValid());
        EXPECT_EQ(pointer->Get(), nullptr);
    }
}

TEST(SafePointerTest, BaseClassRegistryAndMemberRegistryBothWork) {
    auto base = std::make_unique<TBaseTarget>();
    auto line = std::make_unique<CLaserLine>();
    TSafePointer<TBaseTarget*> toBase(base.get());
    TSafePointer<CLaserLine*> toLine(line.get());
    // The two targets die one after the other, which shows that the end of one leaves the other's
    // pointer valid.
    base.reset();
    EXPECT_FALSE(toBase.IsValid());
    EXPECT_TRUE(toLine.IsValid());
    line.reset();
    EXPECT_FALSE(toLine.IsValid());
}

TEST(SafePointerTest, ResetMovesTheRegistrationToTheNewTarget) {
    auto a = std::make_unique<TBaseTarget>();
    auto b = std::make_unique<TBaseTarget>();
    TSafePointer<TBaseTarget*> pointer(a.get());
    // This has to leave a's list and join b's. A leftover entry in a would null the pointer when a
    // dies, and a missing entry in b would leave it dangling later.
    pointer.Reset(b.get());
    // Dying old target must not touch the re-assigned pointer.
    a.reset();
    EXPECT_EQ(pointer.Get(), b.get());
    b.reset();
    EXPECT_FALSE(pointer.IsValid());

    auto c = std::make_unique<TBaseTarget>();
    TSafePointer<TBaseTarget*> other(c.get());
    other.Reset();
    EXPECT_FALSE(other.IsValid());
    c.reset();  // other is no longer listed; nothing may write into it
    EXPECT_FALSE(other.IsValid());
}

TEST(SafePointerTest, PointerDestroyedBeforeItsTargetLeavesTheRegistry) {
    TBaseTarget target;
    CountingPointer survivor;
    {
        TSafePointer<TBaseTarget*> shortLived(&target);
        TSafePointer<TBaseTarget*> copy = shortLived;
        // Added after the two pointers, so their removal has to keep a later entry intact.
        target.AddPointer(&survivor);
    }
    // Had the destroyed pointers stayed listed, ReleaseAll would write into freed memory;
    // the survivor is the only one told.
    target.ReleaseAll();
    EXPECT_EQ(survivor.calls, 1);
}

TEST(SafePointerTest, ResetToTheSameTargetKeepsOneRegistration) {
    TBaseTarget target;
    CountingPointer probe;
    target.AddPointer(&probe);
    target.AddPointer(&probe);
    TSafePointer<TBaseTarget*> pointer(&target);
    pointer.Reset(&target);
    pointer.Reset(&target);
    // Two additions are followed by two removals, so the probe is unlisted here. The one call
    // counted at the end comes from the AddPointer just before ReleaseAll.
    target.Remove(&probe);
    target.Remove(&probe);  // not listed any more: no effect
    target.AddPointer(&probe);
    target.ReleaseAll();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(pointer.IsValid());
}

TEST(SafePointerTest, ReleaseAllClearsPointersOfALiveTargetWhichCanBeTakenAgain) {
    TBaseTarget target;
    TSafePointer<TBaseTarget*> a(&target), b(&target);
    target.ReleaseAll();
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());

    // ReleaseAll dropped the registrations, so taking the same target again has to register anew.
    // Otherwise the second ReleaseAll below would leave a and b valid.
    a.Reset(&target);
    b = a;
    EXPECT_EQ(a.Get(), &target);
    EXPECT_EQ(b.Get(), &target);
    CountingPointer probe;
    target.AddPointer(&probe);
    target.ReleaseAll();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(a.IsValid() || b.IsValid());
}

TEST(SafePointerTest, DestroyingAClearedPointerTouchesNoRegistry) {
    TRecordingTarget target;
    {
        TSafePointer<TRecordingTarget*> pointer(&target);
        // The pointer loses its target here, so its destructor has nothing to leave and the count
        // stays 0. In the second block the target is still set, and the destructor asks for one
        // removal.
        target.registry.ReleaseAll();
    }
    EXPECT_EQ(target.registry.removals, 0);
    {
        TSafePointer<TRecordingTarget*> pointer(&target);
    }
    EXPECT_EQ(target.registry.removals, 1);
}

TEST(SafePointerTest, AuxiliaryWordTravelsWithCopiesAndAssignmentButResetClearsIt) {
    TBaseTarget target;
    TSafePointer<TBaseTarget*> source(&target);
    EXPECT_EQ(source.GetAuxiliary(), 0u);
    source.SetAuxiliary(0x1234);

    TSafePointer<TBaseTarget*> copied(source);
    TSafePointer<TBaseTarget*> assigned;
    assigned = source;
    EXPECT_EQ(copied.GetAuxiliary(), 0x1234u);
    EXPECT_EQ(assigned.GetAuxiliary(), 0x1234u);

    // Going through a reference makes this a self-assignment. An operator that cleared its own
    // state before reading the source would lose both target and word.
    auto& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetAuxiliary(), 0x1234u);
    EXPECT_EQ(assigned.Get(), &target);

    // The target does not change, yet the word goes from 0x1234 to 0: Reset clears it whatever
    // target it is given.
    copied.Reset(&target);
    EXPECT_EQ(copied.GetAuxiliary(), 0u);
}

TEST(SafePointerTest, GetRecordsTheLastFetchedPair) {
    TBaseTarget a, b;
    TSafePointer<TBaseTarget*> toA(&a), toB(&b), empty;
    toA.SetAuxiliary(7);
    // The result is dropped because the call is made for its side effect, the record shared by all
    // pointers.
    toA.Get();
    EXPECT_EQ(GetLastFetchedPointer().target, &a);
    EXPECT_EQ(GetLastFetchedPointer().auxiliary, 7u);
    // toB never had a word set, so the 7 left by toA must be replaced by 0 along with the target.
    toB.Get();
    EXPECT_EQ(GetLastFetchedPointer().target, &b);
    EXPECT_EQ(GetLastFetchedPointer().auxiliary, 0u);
    // Fetching from an empty pointer is recorded too and overwrites b with null.
    empty.Get();
    EXPECT_EQ(GetLastFetchedPointer().target, nullptr);
}

// Two threads fetch their own pointers while a third reads the record: every pair read is one
// fetch's whole pair (each pointer carries its own target's address as its auxiliary word).
TEST(SafePointerTest, LastFetchedPairIsNeverMixedAcrossThreads) {
    TBaseTarget a, b;
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    auto fetcher = [&stop, &running](TBaseTarget* target) {
        TSafePointer<TBaseTarget*> pointer(target);
        // With the address as the word, a's target paired with b's word shows up as a mismatch.
        pointer.SetAuxiliary(reinterpret_cast<uintptr_t>(target));
        // One fetch comes before the thread reports itself running, so the record has been written
        // when the reader starts.
        pointer.Get();
        ++running;
        while (!stop.load(std::memory_order_relaxed)) pointer.Get();
    };
    std::thread first(fetcher, &a), second(fetcher, &b);
    // The reading starts once both threads fetch.
    while (running.load() < 2) std::this_thread::yield();
    int mixed = 0, seen = 0;
    for (int i = 0; i < 1000000; ++i) {
        const SSafePointerFetch fetch = GetLastFetchedPointer();
        // Records without a target are skipped. Counting the others in seen keeps the test from
        // passing without having compared a single pair.
        if (fetch.target == nullptr) continue;
        ++seen;
        if (fetch.auxiliary != reinterpret_cast<uintptr_t>(fetch.target)) ++mixed;
    }
    stop = true;
    // Both fetchers must have ended before the checks below, or their fetches would overwrite the
    // record being examined.
    first.join();
    second.join();
    EXPECT_GT(seen, 0);
    EXPECT_EQ(mixed, 0);

    // A dying target empties the record only when the record holds it.
    StoreLastFetchedPointer(&a, 5);
    ForgetLastFetchedPointer(&b);
    EXPECT_EQ(GetLastFetchedPointer().target, &a);
    ForgetLastFetchedPointer(&a);
    EXPECT_EQ(GetLastFetchedPointer().target, nullptr);
    EXPECT_EQ(GetLastFetchedPointer().auxiliary, 0u);
}

TEST(SafePointerTest, IdentityAnswersOwnTypeThenTheInterface) {
    TSafePointer<CBaseEntity*> pointer;
    // Asking through the base shows that the answer follows the object's real type. Types are told
    // apart by the address of their TypeId, so two instantiations of the same template do not
    // match.
    ISafePointer* base = &pointer;
    EXPECT_TRUE(base->IsKindOf(&TSafePointer<CBaseEntity*>::TypeId));
    EXPECT_TRUE(base->IsKindOf(&ISafePointer::TypeId));
    EXPECT_FALSE(base->IsKindOf(&TSafePointer<CLaserLine*>::TypeId));
    EXPECT_EQ(DynamicCast<TSafePointer<CLaserLine*>>(base), nullptr);
}

// Two threads register and remove their own pointers on one registry at once; afterwards
// exactly the pointers still registered are told, once each.
TEST(SafePointerTest, RegistryLockKeepsTheListWholeUnderTwoThreads) {
    constexpr int kPerThread = 2000;
    TBaseTarget target;
    // Sized once and never grown, because the registry keeps the addresses of these elements. Each
    // thread uses its own half, which leaves the registry as the contended object.
    std::vector<CountingPointer> kept(2 * kPerThread);
    std::atomic<bool> go{false};

    auto work = [&](int thread) {
        // Both threads spin here until released, so that their loops overlap as much as possible.
        while (!go.load()) {
        }
        for (int i = 0; i < kPerThread; ++i) {
            {
                TSafePointer<TBaseTarget*> transient(&target);
                TSafePointer<TBaseTarget*> copy(transient);
            }
            // Thread 1 with i = 3 uses element 2003. Since 3 is odd it is removed again and must
            // get 0 calls, while element 2002 stays listed and gets 1.
            CountingPointer& mine = kept[thread * kPerThread + i];
            target.AddPointer(&mine);
            if (i % 2 == 1) target.Remove(&mine);
        }
    };
    std::thread first(work, 0), second(work, 1);
    go.store(true);
    first.join();
    second.join();

    target.ReleaseAll();
    for (int i = 0; i < 2 * kPerThread; ++i)
        ASSERT_EQ(kept[i].calls, (i % kPerThread) % 2 == 0 ? 1 : 0) << "pointer " << i;
}

}  // namespace
