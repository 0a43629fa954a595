-- The documents beside the page are HTML: a link to another one (NAME.md,
-- with or without #part) leads to its page, NAME.html.
function Link(el)
  local path, part = el.target:match('^([^#]*)(.*)$')
  if not path:match('^%a[%w+.-]*:') and path:match('%.md$') then
    el.target = path:sub(1, -4) .. '.html' .. part
  end
  return el
end
