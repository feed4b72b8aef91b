#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvane {

// An observer's registration with a platform source. Destroying it ends the registration,
// also from inside a notification and after the source itself is gone.
class Observation {
public:
    virtual ~Observation() = default;
};

// The observers of one kind of change of a platform source, called in the order they were
// registered. An observer may register or end registrations (its own included) while it is
// being called: one that ends before its turn is not called, one that begins is called from
// the next notification on.
template <class... Args>
class ObserverList {
public:
    using Observer = std::function<void(Args...)>;

    [[nodiscard]] std::unique_ptr<Observation> observe(Observer observer) {
        const std::uint64_t key = nextKey_++;
        observers_->emplace(key, std::make_shared<Observer>(std::move(observer)));
        return std::make_unique<Registration>(observers_, key);
    }

    void notify(const Args&... args) const {
        std::vector<std::pair<std::uint64_t, std::weak_ptr<Observer>>> turn;
        for (const auto& [key, observer] : *observers_) turn.emplace_back(key, observer);
        const auto observers = observers_;  // the source may go away during a call
        for (const auto& [key, weak] : turn) {
            const auto observer = weak.lock();
            if (observer && observers->contains(key)) (*observer)(args...);
        }
    }

    bool empty() const { return observers_->empty(); }

private:
    using Table = std::map<std::uint64_t, std::shared_ptr<Observer>>;

    class Registration final : public Observation {
    public:
        Registration(std::weak_ptr<Table> table, std::uint64_t key) : table_(std::move(table)), key_(key) {}
        ~Registration() override {
            if (auto table = table_.lock()) table->erase(key_);
        }

    private:
        std::weak_ptr<Table> table_;
        std::uint64_t key_;
    };

    std::shared_ptr<Table> observers_ = std::make_shared<Table>();
    std::uint64_t nextKey_ = 0;
};

}  // namespace corvane
