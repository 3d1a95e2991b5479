// Autorelease pools: one release per autorelease, at the clear, in order.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Ref.h"

using namespace mosaic;

namespace {

// Records its destruction (by number) and can run code from its destructor.
class Tracked : public Ref {
public:
    // The log is borrowed, so the vector must outlive each object that writes to it.
    Tracked(std::vector<int>* log, int number) : _log(log), _number(number) {}
    ~Tracked() override {
        // The number goes in before the callback runs, so an object destroyed as a result of the
        // callback is listed after this one.
        _log->push_back(_number);
        if (onDestroy) onDestroy();
    }
    std::function<void()> onDestroy;

private:
    std::vector<int>* _log;
    int _number;
};

class AutoreleasePoolTest : public ::testing::Test {
protected:
    // Runs while the fixture's members still exist, so objects left pending can still write to the
    // destroyed list. It also gives the next test a new stack.
    void TearDown() override { AutoreleasePoolStack::destroyInstance(); }
    AutoreleasePool* current() { return AutoreleasePoolStack::getInstance()->getCurrentPool(); }

    std::vector<int> destroyed;
};

}  // namespace

TEST_F(AutoreleasePoolTest, FirstPoolIsCreatedOnFirstUseWithItsName) {
    AutoreleasePool* pool = current();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ("mosaic autorelease pool", pool->getName());
    EXPECT_EQ(0u, pool->getObjectCount());
}

TEST_F(AutoreleasePoolTest, UnretainedObjectDiesAtTheClearAndRetainedOneSurvivesWithCountOne) {
    auto* dropped = new Tracked(&destroyed, 1);
    auto* kept = new Tracked(&destroyed, 2);
    // autorelease returns the object itself, which allows create-and-return chains.
    EXPECT_EQ(dropped, dropped->autorelease());
    kept->autorelease();
    // The count is now 2: the creating reference, which the pool will release, and this one, which
    // the test gives back at the end.
    kept->retain();
    EXPECT_TRUE(current()->contains(kept));

    current()->clear();
    EXPECT_EQ(std::vector<int>{1}, destroyed);
    EXPECT_EQ(1u, kept->getReferenceCount());
    EXPECT_EQ(0u, current()->getObjectCount());
    kept->release();
}

TEST_F(AutoreleasePoolTest, ClearReleasesInTheOrderObjectsWereAdded) {
    for (int i = 1; i <= 5; ++i) (new Tracked(&destroyed, i))->autorelease();
    current()->clear();
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), destroyed);
}

TEST_F(AutoreleasePoolTest, EachAutoreleaseIsOneReleaseAtTheNextClearOnly) {
    auto* object = new Tracked(&destroyed, 1);
    object->retain();
    object->retain();
    object->autorelease();
    object->autorelease();
    // Creation plus two retains makes 3. Autorelease only books a later release, so the count has
    // not moved yet; the clear then applies both bookings and leaves 1.
    EXPECT_EQ(3u, object->getReferenceCount());

    current()->clear();
    EXPECT_EQ(1u, object->getReferenceCount());
    current()->clear();  // nothing pending: no further release
    EXPECT_EQ(1u, object->getReferenceCount());
    object->release();
    EXPECT_EQ(std::vector<int>{1}, destroyed);
}

TEST_F(AutoreleasePoolTest, ObjectAutoreleasedDuringAClearWaitsForTheNextClear) {
    auto* late = new Tracked(&destroyed, 2);
    auto* first = new Tracked(&destroyed, 1);
    // Destroying the first object adds to the pool in the middle of its own clear. The late object
    // must end up in the pool's next batch, neither released in this pass nor lost.
    first->onDestroy = [late] { late->autorelease(); };
    first->autorelease();

    current()->clear();
    EXPECT_EQ(std::vector<int>{1}, destroyed);
    EXPECT_TRUE(current()->contains(late));

    current()->clear();
    EXPECT_EQ((std::vector<int>{1, 2}), destroyed);
}

TEST_F(AutoreleasePoolTest, NestedPoolIsCurrentWhileItLivesAndReleasesItsObjectsWhenDestroyed) {
    // Fetched before the inner pool exists, so that the stack already has its first pool and there
    // is one to return to when the inner one goes.
    AutoreleasePool* outer = current();
    (new Tracked(&destroyed, 1))->autorelease();
    {
        AutoreleasePool inner("inner");
        EXPECT_EQ(&inner, current());
        (new Tracked(&destroyed, 2))->autorelease();
    }
    // Only the object added inside the scope has died; number 1 still waits in the outer pool.
    EXPECT_EQ(std::vector<int>{2}, destroyed);
    EXPECT_EQ(outer, current());
    EXPECT_EQ(1u, outer->getObjectCount());
}

TEST_F(AutoreleasePoolTest, DestroyingTheStackReleasesPendingObjectsExactlyOnce) {
    auto* survivor = new Tracked(&destroyed, 1);
    survivor->retain();
    survivor->autorelease();
    (new Tracked(&destroyed, 2))->autorelease();
    // An object autoreleased by a destructor while the pools go away is
    // released too rather than lost.
    auto* late = new Tracked(&destroyed, 3);
    auto* trigger = new Tracked(&destroyed, 4);
    trigger->onDestroy = [late] { late->autorelease(); };
    trigger->autorelease();

    AutoreleasePoolStack::destroyInstance();
    // The survivor loses one of its two references and stays. Number 2 dies, then 4, whose
    // destructor autoreleases 3, so 3 comes last. A second release of the survivor would have put
    // 1 in this list.
    EXPECT_EQ((std::vector<int>{2, 4, 3}), destroyed);
    EXPECT_EQ(1u, survivor->getReferenceCount());

    // A later use starts a fresh stack.
    EXPECT_EQ("mosaic autorelease pool", current()->getName());
    EXPECT_EQ(0u, current()->getObjectCount());
    // Gives back the test's own retain, the last reference left.
    survivor->release();
}
