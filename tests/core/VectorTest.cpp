// Vector<T*>: one owned reference per element, released on every removal.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"

using namespace mosaic;

namespace {

// Writes its number to the log from its destructor, so the tests can check which objects died, in
// what order and how often. The log must outlive the object.
class Tracked : public Ref {
public:
    Tracked(std::vector<int>* log, int number) : _log(log), _number(number) {}
    ~Tracked() override { _log->push_back(_number); }
    int number() const { return _number; }

private:
    std::vector<int>* _log;
    int _number;
};

// Objects whose only reference is the one the vector takes, so a missing
// or extra release shows up as a missing or early destruction.
class VectorTest : public ::testing::Test {
protected:
    // Returns the object with the creator's own reference, so the count is 2 once a vector has
    // taken it.
    Tracked* make(int number) {
        auto* object = new Tracked(&destroyed, number);
        made.push_back(object);
        return object;
    }
    // Gives up the creator's reference once the vector holds one.
    void handOver(Vector<Tracked*>& vector) {
        for (Tracked* object : vector) {
            // A count of 1 means the vector's reference is the last one; releasing it here would
            // destroy an object that is still listed.
            if (object->getReferenceCount() > 1) object->release();
        }
    }
    std::vector<int> numbers(const Vector<Tracked*>& vector) {
        std::vector<int> result;
        for (Tracked* object : vector) result.push_back(object->number());
        return result;
    }
    // Gives a vector of objects numbered from 0, each with a count of 1. Returning it by value
    // must leave the counts alone.
    Vector<Tracked*> filled(int count) {
        Vector<Tracked*> vector;
        for (int i = 0; i < count; ++i) vector.pushBack(make(i));
        handOver(vector);
        return vector;
    }

    std::vector<int> destroyed;
    std::vector<Tracked*> made;
};

}  // namespace

TEST_F(VectorTest, CapacityConstructorReservesWithoutElements) {
    // Unlike std::vector, where a single number creates that many elements, the argument here only
    // sets the capacity.
    Vector<Tracked*> vector(20);
    EXPECT_TRUE(vector.empty());
    EXPECT_GE(vector.capacity(), 20u);
}

TEST_F(VectorTest, PushBackRetainsAndDestructorReleasesFirstToLast) {
    {
        Vector<Tracked*> vector = filled(3);
        EXPECT_EQ(1u, vector.at(0)->getReferenceCount());
        EXPECT_TRUE(destroyed.empty());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2}), destroyed);
}

TEST_F(VectorTest, CopyRetainsEveryElementAndMoveChangesNoCount) {
    Vector<Tracked*> vector = filled(2);
    {
        Vector<Tracked*> copy(vector);
        EXPECT_EQ(2u, vector.at(1)->getReferenceCount());
        // The move takes over the references of the copy, so the count stays at 2. At the end of
        // the block just one release per element may happen, which brings it back to 1.
        Vector<Tracked*> moved(std::move(copy));
        EXPECT_EQ(2u, vector.at(1)->getReferenceCount());
        EXPECT_EQ(2u, moved.size());
    }
    EXPECT_EQ(1u, vector.at(1)->getReferenceCount());
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(VectorTest, AssigningAVectorThatSharesElementsKeepsThemAlive) {
    Vector<Tracked*> vector = filled(2);
    Vector<Tracked*> other;
    other.pushBack(vector.at(0));
    vector = other;  // element 1 goes, element 0 is held by both
    EXPECT_EQ(std::vector<int>{1}, destroyed);
    EXPECT_EQ(2u, vector.at(0)->getReferenceCount());
    // Releasing the old elements before retaining the new ones would lose track of them when both
    // sides are the same vector; the count has to stay at 2.
    vector = vector;
    EXPECT_EQ(2u, vector.at(0)->getReferenceCount());
}

TEST_F(VectorTest, EraseReleasesTheElementAndClosesTheGap) {
    Vector<Tracked*> vector = filled(4);
    vector.erase(1);
    EXPECT_EQ(std::vector<int>{1}, destroyed);
    EXPECT_EQ((std::vector<int>{0, 2, 3}), numbers(vector));

    // Index 2 now refers to object 3, because erasing object 1 moved the later elements down by
    // one.
    vector.erase(2);  // the last one: the others stay in place
    EXPECT_EQ((std::vector<int>{0, 2}), numbers(vector));
    EXPECT_EQ((std::vector<int>{1, 3}), destroyed);

    auto next = vector.erase(vector.begin());
    // The returned iterator points to the element that followed the erased one, which is object 2
    // after object 0 is gone.
    EXPECT_EQ(2, (*next)->number());
    EXPECT_EQ((std::vector<int>{1, 3, 0}), destroyed);
}

TEST_F(VectorTest, EraseObjectRemovesTheFirstOrEveryOccurrence) {
    Vector<Tracked*> vector = filled(2);
    Tracked* repeated = vector.at(0);
    vector.pushBack(repeated);
    vector.pushBack(repeated);
    // The vector holds one reference per occurrence, not per object, so three entries make a count
    // of 3.
    EXPECT_EQ(3u, repeated->getReferenceCount());
    // Takes out the first match only: 0, 1, 0, 0 becomes 1, 0, 0, and two references remain.
    vector.eraseObject(repeated);
    EXPECT_EQ((std::vector<int>{1, 0, 0}), numbers(vector));
    // The flag removes the remaining matches. The last release destroys the object once, and the
    // pointer must not be used after this.
    vector.eraseObject(repeated, true);
    EXPECT_EQ((std::vector<int>{1}), numbers(vector));
    EXPECT_EQ(std::vector<int>{0}, destroyed);
}

TEST_F(VectorTest, ReplaceReleasesTheOldElementAndRetainsTheNew) {
    Vector<Tracked*> vector = filled(2);
    Tracked* replacement = make(7);
    vector.replace(0, replacement);
    // Drops the creator's reference: the count went from 1 to 2 in replace and is 1 again here,
    // held by the vector.
    replacement->release();
    EXPECT_EQ(std::vector<int>{0}, destroyed);
    EXPECT_EQ((std::vector<int>{7, 1}), numbers(vector));
    EXPECT_EQ(1u, replacement->getReferenceCount());

    // The vector has the last reference, so releasing the old element before retaining the new one
    // would destroy the very object being stored.
    vector.replace(0, replacement);  // itself: must survive
    EXPECT_EQ(1u, replacement->getReferenceCount());
    EXPECT_EQ(std::vector<int>{0}, destroyed);
}

TEST_F(VectorTest, GetIndexOfAMissingPointerIsMinusOne) {
    Vector<Tracked*> vector = filled(3);
    EXPECT_EQ(2, vector.getIndex(vector.at(2)));
    // Lives on the stack and is only looked up; the vector must not retain or release it.
    Tracked stranger(&destroyed, 99);
    EXPECT_EQ(-1, vector.getIndex(&stranger));
    EXPECT_FALSE(vector.contains(&stranger));
}

TEST_F(VectorTest, InsertPopBackAndClearKeepCountsBalanced) {
    Vector<Tracked*> vector = filled(2);
    Tracked* inserted = make(5);
    vector.insert(1, inserted);
    inserted->release();
    EXPECT_EQ((std::vector<int>{0, 5, 1}), numbers(vector));
    vector.popBack();
    EXPECT_EQ(std::vector<int>{1}, destroyed);
    vector.clear();
    EXPECT_TRUE(vector.empty());
    // popBack released object 1 first, then clear released what was left from front to back, 0
    // before 5.
    EXPECT_EQ((std::vector<int>{1, 0, 5}), destroyed);
}
