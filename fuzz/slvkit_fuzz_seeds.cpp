// Writes a few small scenes into a folder, as the fuzzer's starting corpus.
#include "slvkit/SlvKit.h"

#include <cstdio>
#include <string>

using namespace SlvKit;

namespace {

// The stream is a local, so its lifetime ends with the call, before the next scene is written.
void save(ISlvMgr* m, const std::string& path) {
  CSlvFileWriteStream out(path.c_str());
  m->write(out, 0);
}

TSlvComPtr<ISlvMgr> manager() {
  TSlvComPtr<ISlvMgr> m;
  ISlvMgr::newSlvMgr(m.put(), eVersionSLV50, nullptr);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: slvkit_fuzz_seeds FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  try {
    // The temporary manager lives until the end of this statement, so the raw pointer stays valid
    // throughout the save.
    save(manager().get(), dir + "/empty.slv");

    auto m = manager();
    m->setInfo("seed", "1");
    ISlvShader* s = m->propertiesManager()->add(-1);
    s->identity()->setName("red");
    s->setColorA(SlvColor{0, 255, 0, 0});
    ISlvLayer* layer = m->layers()->add(-1);
    layer->identity()->setName("Layer1");
    ISlvGeometry* g = m->objects()->add(-1);
    // Six points, alternating between y = 0 and y = 1: (0,0,0), (1,1,0), up to (5,1,0). The face
    // indices below must stay under 6.
    for (int i = 0; i < 6; ++i) *g->points()->add(-1) = SlvVec3{double(i), double(i % 2), 0};
    ISlvFace* f = g->faces()->add(-1);
    f->setMaterial(0);
    for (std::uint32_t i : {0u, 1u, 2u, 3u}) *f->indices()->add(-1) = i;
    ISlvList<std::uint32_t>* hole = f->holes()->add(-1)->indices();
    // The hole uses point 1 again, which the outer loop 0, 1, 2, 3 also uses.
    for (std::uint32_t i : {4u, 5u, 1u}) *hole->add(-1) = i;
    ISlvCamera* c = m->cameras()->add(-1);
    c->identity()->setName("CAM1");
    c->commit();
    *c->options()->layerIds()->add(-1) = layer->identity()->id();
    for (int t = 0; t < 3; ++t) m->lights()->add(-1)->setType(t);
    ISlvInstance* x = m->instances()->add(-1);
    x->setKind("ModelObject");
    // Layer and geometry are referred to by id, so both must exist before the instance.
    x->setLayer(layer->identity()->id());
    x->reference()->setId(g->identity()->id());
    save(m.get(), dir + "/small.slv");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slvkit_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
