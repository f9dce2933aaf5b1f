// placeholder
export function assistance() {
  return [];
}
