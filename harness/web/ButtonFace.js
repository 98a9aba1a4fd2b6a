// The button face the browser's own system colours give, as 0xRRGGBB.
(() => {
  const probe = document.createElement('span');
  probe.style.color = 'ButtonFace';
  document.body.append(probe);
  const [r, g, b] = getComputedStyle(probe).color.match(/\d+/g).map(Number);
  probe.remove();
  return (r << 16) | (g << 8) | b;
})()
