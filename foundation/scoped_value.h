// TScopedValue: sets a variable for as long as the guard lives and puts back the value it had
// when the guard goes, so that no return path can leave a mode switched on. A guard over a null
// variable does nothing (a mode of an object that may be absent).
#pragma once

template <typename T>
class TScopedValue {
public:
    TScopedValue(T* variable, T value) : variable_(variable) {
        if (variable_ == nullptr) return;
        old_ = *variable_;
        *variable_ = value;
    }
    TScopedValue(T& variable, T value) : TScopedValue(&variable, value) {}
    ~TScopedValue() { Restore(); }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

    // Puts the old value back now; the guard does nothing more.
    void Restore() {
        if (variable_ != nullptr) *variable_ = old_;
        variable_ = nullptr;
    }

private:
    T* variable_;
    T old_{};
};
