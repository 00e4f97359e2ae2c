#pragma once
// Which objects depend on which. Notification does nothing here: changes
// reach their observers through the explicit notify objects of commands.
#include <cstdint>
#include <vector>

#include "framework/objects/RootObject.h"

class TDependencyRegistry : public TBaseObject {
 public:
  // The registry in use is forgotten when it goes.
  ~TDependencyRegistry() override;
  virtual void AddDependency(TBaseObject* object, TBaseObject* dependent, int32_t value);
  virtual void RemoveDependency(TBaseObject* object, TBaseObject* dependent, int32_t value);
  virtual void RemoveAllDependencies(TBaseObject* object);
  virtual void Notify(TBaseObject* object, int32_t changeCode, void* data);
};

// The one registry: forward entries (object, dependent, value) and their
// mirrors (dependent, object, value), each list in descending order.
class TDependencyTable : public TDependencyRegistry {
 public:
  struct Entry {
    uintptr_t first;
    uintptr_t second;
    int32_t value;
  };

  TDependencyTable() = default;
  void InitDependencyTable() {}

  void AddDependency(TBaseObject* object, TBaseObject* dependent, int32_t value) override;
  void RemoveDependency(TBaseObject* object, TBaseObject* dependent, int32_t value) override;
  void RemoveAllDependencies(TBaseObject* object) override;
  void Notify(TBaseObject* object, int32_t changeCode, void* data) override;

  const std::vector<Entry>& ForwardList() const { return forward_; }
  const std::vector<Entry>& BackwardList() const { return backward_; }

 private:
  std::vector<Entry> forward_;
  std::vector<Entry> backward_;
};

// The registry every object reaches; none until the framework start-up makes it.
TDependencyRegistry* GetDependencyRegistry();
void SetDependencyRegistry(TDependencyRegistry* registry);
