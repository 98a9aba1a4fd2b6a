// Runs in every document of the page before its own scripts: keeps the memories of the modules
// it instantiates, among their imports or exports, which no other way reaches, and gives their
// bytes as rasterlineModuleMemory().
(() => {
  const memories = new Set();
  const keep = (imports, result) => {
    const instance = result instanceof WebAssembly.Instance ? result : result.instance;
    const values = Object.values(instance.exports);
    for (const space of Object.values(imports ?? {})) values.push(...Object.values(space ?? {}));
    for (const value of values)
      if (value instanceof WebAssembly.Memory) memories.add(value);
    return result;
  };
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (source, imports) {
      return original.call(this, source, imports).then((result) => keep(imports, result));
    };
  }
  Object.defineProperty(window, 'rasterlineModuleMemory', {
    value: () => [...memories].reduce((sum, memory) => sum + memory.buffer.byteLength, 0),
  });
})()
